// The library's catalogs as built into the resource folder of the build tree,
// chosen from the user's language preference.
#include "GP/Bundle.h"
#include "GP/GetTextDomain.h"
#include "GP/GetTextLoader.h"
#include "GP/Lib.h"
#include "GP/Message.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace BV::GP;

class GermanUser : public testing::Environment
{
public:
    // A global environment runs before every test, so each test sees a German user with English as
    // the fallback.
    void SetUp() override
    {
        setenv("LANGUAGE", "de_DE:en", 1);
        // The locale is chosen once from LANGUAGE, giving DEU as the next test checks.
        Lib::initLocale(nullptr);
    }
};
testing::Environment* const s_env = testing::AddGlobalTestEnvironment(new GermanUser);

TEST(LibraryCatalogs, ResourceFolderOfTheBuildTreeIsFound)
{
    Bundle const* bundle = Bundle::main();
    ASSERT_NE(bundle, nullptr);
    // The main bundle is the build tree's resource folder, holding catalogs for exactly these five
    // languages.
    EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"DEU", "FRA", "ITA", "JPN", "SPA"}));
    EXPECT_STREQ(GetTextLoader::s_Locale, "DEU");
}

TEST(LibraryCatalogs, EachLanguageTranslatesTheButtonWords)
{
    std::pair<char const*, char const*> const cancel[] = {{"DEU", "Abbrechen"},
                                                          {"FRA", "Annuler"},
                                                          {"ITA", "Annulla"},
                                                          {"SPA", "Cancelar"},
                                                          {"JPN", "キャンセル"}};
    for (auto const& [code, word] : cancel) {
        GetTextLoader loader;
        ASSERT_TRUE(loader.loadLocaleDomain("lib", code)) << code;
        // Each library catalog holds seven translations; the header entry is not counted.
        EXPECT_EQ(loader.size(), 7u) << code;
        EXPECT_EQ(loader.getLoadedText("Cancel").str(), word) << code;
    }
}

TEST(LibraryCatalogs, MessageBoxShowsGermanWords)
{
    Message::tAlert alert;
    // The alert's button words are taken from the library domain, so under the German locale they
    // come out German, in Yes, No, Cancel order.
    ASSERT_TRUE(Message::buildAlert(alert, "Text", Message::eTypeYesNoCancel, Message::eButtonCancel,
                                    Message::eIconNone, nullptr));
    std::vector<std::pair<std::string, Message::eButton>> const expected{
        {"Ja", Message::eButtonYes}, {"Nein", Message::eButtonNo}, {"Abbrechen", Message::eButtonCancel}};
    EXPECT_EQ(alert.buttons, expected);
    EXPECT_EQ(GetLibraryTextDomain().name(), "lib");
}

} // namespace
