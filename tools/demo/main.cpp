// A small demonstration of the foundation library: formatting, symbols,
// regions, linked resources, the language catalogs and a message box (on
// standard error when there is no display).
#include "GP/Bundle.h"
#include "GP/DebugTrace.h"
#include "GP/Format.h"
#include "GP/GetTextDomain.h"
#include "GP/GetTextLoader.h"
#include "GP/Lib.h"
#include "GP/Message.h"
#include "GP/Region.h"
#include "GP/ResourceStream.h"
#include "GP/StringUtil.h"
#include "bv/symbol.h"

#include <cstdio>
#include <string>

namespace GP = BV::GP;

namespace {

void showFormatting()
{
    std::printf("Formatting\n");
    std::printf("  %s\n", GP::DETAIL::BasicFormat("installed version %d.%d.%d", 1, 4, 2).c_str());
    // "%2%" and "%1%" pick arguments by position, so this line reads "17 of 96 blocks".
    std::printf("  %s\n", GP::DETAIL::BasicFormat("%2% of %1% blocks", 96, 17).c_str());
    std::printf("  %s\n",
                GP::formatBraces("cannot open {0}: {1}", "skin/stylesheets/Main.txt", "missing").c_str());
    // One symbol comes from a literal and one from a concatenated string, so the printed
    // comparison shows whether equal text yields equal symbols.
    bv::symbol const a("Button"), b(std::string("But") + "ton");
    std::printf("  symbols \"%s\" equal by identity: %s\n", a.c_str(), a == b ? "yes" : "no");
    // The returned position is a byte offset into the UTF-8 text, printed with %zu.
    std::size_t const pos = GP::StringUtil::findPosOfSubStringNoCase("Firmware \xC3\x9C"
                                                                     "BERSICHT",
                                                                     "\xC3\xBC"
                                                                     "ber");
    std::printf("  case-insensitive search finds \"\xC3\xBC"
                "ber\" at byte %zu\n",
                pos);
}

void showRegions()
{
    std::printf("Regions\n");
    // Three rectangles are added with addFast. The item count then shows how many the region
    // holds, and the extents are their bounding box, printed half-open.
    GP::Region invalid;
    for (GP::Rect const& r :
         {GP::Rect(10, 10, 110, 40), GP::Rect(60, 30, 200, 80), GP::Rect(0, 100, 627, 120)})
        invalid.addFast(r);
    GP::Rect const e = invalid.getExtents();
    std::printf("  invalid area: %u rectangles within [%d, %d, %d, %d)\n", invalid.getItemCount(), e.left,
                e.top, e.right, e.bottom);
    GP::Rect const widget(50, 20, 150, 110);
    std::printf("  clip rectangles of a widget at (50, 20), in its own coordinates:\n");
    // Walks only the parts of the region that fall inside the widget, shifted by its top-left
    // corner so they come out in the widget's own coordinates.
    for (GP::Region::const_intersector it(invalid, widget, widget.topLeft()); !it.done(); it.next())
        std::printf("    [%d, %d, %d, %d)\n", it.rect().left, it.rect().top, it.rect().right,
                    it.rect().bottom);
    std::printf("  testRect of the widget: %d (0 inside, 1 outside, 2 partly)\n", invalid.testRect(widget));
}

void showResources()
{
    std::printf("Resources\n");
    GP::Bundle const* bundle = GP::Bundle::main();
    std::printf("  resource folder: %s\n", bundle ? bundle->resourceDirectory().c_str() : "(none)");
    GP::ResourceStream about;
    // Prints only when "about.txt" is linked in. The text is read into a buffer of the stored size
    // and printed with %s, so output stops at the first zero byte.
    if (about.initWithCompiledResource("about.txt")) {
        std::string text(about.storage().size(), '\0');
        about.read(text.data(), text.size());
        std::printf("  linked resource: %s", text.c_str());
    }
}

void showCatalog()
{
    std::printf("Catalog\n");
    char const* locale = GP::GetTextLoader::s_Locale;
    // A first character equal to kNoLocale means no language was chosen.
    std::printf("  language: %s (LANGUAGE=de ./qdq7-demo for German)\n",
                locale[0] == GP::GetTextLoader::kNoLocale ? "none" : locale);
    auto& domain = GP::GetLibraryTextDomain();
    for (char const* word : {"OK", "Cancel", "Yes", "No", "Retry"})
        std::printf("  %-6s -> %s\n", word, domain.get(word).c_str());
}

} // namespace

int main()
{
    std::printf("QDQ7 Updater %s: foundation demo\n\n", QDQ7_VERSION);
    // Every step below needs the library running, so failure ends with status 1 before anything
    // else happens.
    if (!GP::Lib::init(0x51445137 /* 'QDQ7' */, "QDQ7 Updater")) {
        std::fprintf(stderr, "The foundation library could not be started.\n");
        return 1;
    }
    GP::Lib::initLocale(nullptr);
    GP::Region::init();

    showFormatting();
    showRegions();
    showResources();
    showCatalog();

    std::printf("Message box\n");
    std::fflush(stdout);
    // OK is the default button; any answer other than OK is printed as Cancel.
    GP::Message::eButton const answer =
        GP::Message::show("The foundation library is working.", GP::Message::eTypeOKCancel,
                          GP::Message::eButtonOK, GP::Message::eIconInformation, nullptr);
    std::printf("  answer: %s\n", answer == GP::Message::eButtonOK ? "OK" : "Cancel");

    // Shut down in the reverse order of startup.
    GP::Region::deInit();
    GP::Lib::deInit();
    return 0;
}
