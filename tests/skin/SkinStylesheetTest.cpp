// The window's stylesheet as the toolkit reads it from the skin folder: it
// parses without a message; every picture and font it names is there, the
// pictures at scale 1 and 2; nine-slice pictures repeat without seams. (That
// every text is readable on what it is drawn on is checked on the painted
// pages, tests/updater/TextContrastTest.cpp.)

#include "SkinFiles.h"

#include "BWL/Skin/ManagerContainer.h"
#include "BWL/Style/StyleParser2.h"
#include "BWL/Style/StyleSheetErrorsLogSource.h"
#include "GP/Bundle.h"
#include "GP/Stream.h"
#include "UIA/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace BV::test::skin {
namespace {

using BWL::ManagerContainer;
using BWL::Property;
using BWL::StyleParser2;

constexpr char const* kStylesheet = "FirmwareUpdaterStyles.txt";

// One rule's picture: the name and the properties the toolkit gives it.
struct NamedPicture
{
    std::string name;
    UIA::PictureProperties properties;
    int line = 0;
};

class SkinStylesheet : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GP::Bundle::overrideMain(boost::filesystem::path(QDQ7_RESOURCE_BUILD_DIR));
        s_sink = BWL::StyleSheetErrorsLogSource::addSink(
            [](std::string const& line) { s_messages.push_back(line); });
        s_container = std::make_unique<ManagerContainer>();
        s_parser = std::make_unique<StyleParser2>(s_container.get());
        auto stream = s_container->getResourceStream(kStylesheet, ManagerContainer::eStylesheet, true);
        ASSERT_TRUE(stream);
        s_parsed = s_parser->processStream(*stream, kStylesheet);
        s_parseMessages = std::move(s_messages);
    }
    static void TearDownTestSuite()
    {
        s_parser.reset();
        s_container.reset();
        BWL::StyleSheetErrorsLogSource::removeSink(s_sink);
        GP::Bundle::overrideMain(std::nullopt);
    }

    // Each test sees the messages of its own lookups.
    void SetUp() override { s_messages.clear(); }

    static std::vector<StyleParser2::tRule> const& rules() { return s_parser->getRules(); }

    static Property const* find(StyleParser2::tRule const& rule, char const* name)
    {
        bv::symbol const key(name);
        for (auto const& property : rule.properties) {
            if (property.getName() == key) {
                return &property;
            }
        }
        return nullptr;
    }
    static int integer(StyleParser2::tRule const& rule, char const* name, int fallback)
    {
        auto const* property = find(rule, name);
        auto const* value = property ? property->get<std::int32_t>() : nullptr;
        return value ? *value : fallback;
    }

    // Every picture a rule names ("image"), with the nine-slice borders and
    // the animation count the rule gives it.
    static std::vector<NamedPicture> namedPictures()
    {
        std::vector<NamedPicture> pictures;
        for (auto const& rule : rules()) {
            auto const* image = find(rule, "image");
            if (!image || image->getUnit() != Property::eURL) {
                continue;
            }
            NamedPicture picture{*image->get<std::string>(), {}, rule.line};
            auto& p = picture.properties;
            int const fixed = integer(rule, "fixed", -1);
            if (fixed >= 0) {
                p.setFixedTop(fixed);
                p.setFixedBottom(fixed);
                p.setFixedLeft(fixed);
                p.setFixedRight(fixed);
                p.setVertResizable(true);
                p.setHorzResizable(true);
            }
            for (char const* side : {"fixed-top", "fixed-bottom"}) {
                if (int const v = integer(rule, side, -1); v >= 0) {
                    side == std::string("fixed-top") ? p.setFixedTop(v) : p.setFixedBottom(v);
                    p.setVertResizable(true);
                }
            }
            for (char const* side : {"fixed-left", "fixed-right"}) {
                if (int const v = integer(rule, side, -1); v >= 0) {
                    side == std::string("fixed-left") ? p.setFixedLeft(v) : p.setFixedRight(v);
                    p.setHorzResizable(true);
                }
            }
            p.setNumAnimations(unsigned(integer(rule, "animations", 0)));
            pictures.push_back(picture);
        }
        return pictures;
    }

    static inline std::vector<std::string> s_parseMessages;
    static inline std::vector<std::string> s_messages;
    static inline int s_sink = 0;
    static inline std::unique_ptr<ManagerContainer> s_container;
    static inline std::unique_ptr<StyleParser2> s_parser;
    static inline bool s_parsed = false;
};

TEST_F(SkinStylesheet, ParsesWithoutAMessage)
{
    EXPECT_TRUE(s_parsed);
    EXPECT_TRUE(s_parser->getErrors().empty());
    EXPECT_EQ(s_parseMessages, std::vector<std::string>{});
    EXPECT_GT(rules().size(), 30u);
}

// The toolkit resolves each named picture at the display's scale: at scale 2
// the @2x file, which must be there and exactly twice the plain picture
// (the toolkit falls back to the plain picture without a word otherwise).
TEST_F(SkinStylesheet, EveryNamedPictureIsInTheSkinAtBothScales)
{
    auto const pictures = namedPictures();
    ASSERT_FALSE(pictures.empty());
    for (auto const& named : pictures) {
        SCOPED_TRACE(named.name + " (line " + std::to_string(named.line) + ")");
        for (float const scale : {1.0f, 2.0f}) {
            EXPECT_TRUE(s_container->getResourceStream(UIA::resolveHiDPIUrl(named.name, scale),
                                                       ManagerContainer::ePicture, true));
        }
        auto const lazy = s_container->getImage(named.name, named.properties);
        auto const* plain = lazy.resolve(1.0f);
        auto const* doubled = lazy.resolve(2.0f);
        ASSERT_TRUE(plain && doubled);
        EXPECT_EQ(doubled->getWidth(), 2 * plain->getWidth());
        EXPECT_EQ(doubled->getHeight(), 2 * plain->getHeight());
        EXPECT_EQ(doubled->getFixedLeft(), 2 * plain->getFixedLeft());
    }
    EXPECT_EQ(s_messages, std::vector<std::string>{});
}

TEST_F(SkinStylesheet, EveryNamedFontIsInTheSkin)
{
    std::set<std::string> names;
    for (auto const& rule : rules()) {
        if (auto const* font = find(rule, "font-name"); font && font->getUnit() == Property::eURL) {
            names.insert(*font->get<std::string>());
        }
    }
    ASSERT_FALSE(names.empty());
    for (auto const& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(s_container->getFont({name, 0, 13, 0, nullptr}));
    }
    EXPECT_EQ(s_messages, std::vector<std::string>{});
}

// A resizable picture is stretched by repeating its edges and its centre:
// along a resizable direction, every row (or column) of the repeated part
// must be one colour, or the repetition shows seams. Animation strips hold
// whole frames.
TEST_F(SkinStylesheet, StretchedPicturesRepeatWithoutSeams)
{
    for (auto const& named : namedPictures()) {
        auto const& p = named.properties;
        for (float const scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(named.name + " at scale " + std::to_string(int(scale)));
            auto const picture =
                readPicture(buildDir() / "pictures" / UIA::resolveHiDPIUrl(named.name, scale));
            ASSERT_TRUE(picture);
            int const w = picture->getWidth(), h = picture->getHeight();
            unsigned const frames = std::max(p.getNumAnimations(), 1u);
            EXPECT_EQ(h % int(frames), 0);
            int const s = int(scale);
            // Along the stretched direction, lines first..last-1 of the picture
            // must all equal line first, for every position across.
            auto expectRepeatable = [&](bool horizontal, int first, int last) {
                ASSERT_LT(first, last);
                int const across = horizontal ? h : w;
                for (int i = 0; i < across; ++i) {
                    auto pixel = [&](int along) {
                        return horizontal ? picture->getPixel(along, i) : picture->getPixel(i, along);
                    };
                    for (int along = first + 1; along < last; ++along) {
                        ASSERT_EQ(pixel(along), pixel(first)) << (horizontal ? "column " : "row ") << along;
                    }
                }
            };
            if (p.isHorzResizable()) {
                expectRepeatable(true, p.getFixedLeft() * s, w - p.getFixedRight() * s);
            }
            if (p.isVertResizable()) {
                expectRepeatable(false, p.getFixedTop() * s, h - p.getFixedBottom() * s);
            }
        }
    }
}

// What a declaration's value may be: the kinds the toolkit reads for it.
enum class ValueKind
{
    eColour,  // colour, or the word "no"
    eInteger, // integer, plain or in pixels
    eFlag,    // true/false or yes/no
    eURL,     // url("...")
    eWord,    // an identifier
};

// Every declaration a skin can make that the toolkit reads (directly or while
// it assembles fonts and pictures), with the kind of value it takes.
std::map<std::string, std::set<ValueKind>> const& knownDeclarations()
{
    using K = ValueKind;
    static std::map<std::string, std::set<ValueKind>> const known = [] {
        std::map<std::string, std::set<ValueKind>> m;
        for (char const* name : {"margin",
                                 "margin-left",
                                 "margin-right",
                                 "margin-top",
                                 "margin-bottom",
                                 "outer-margin",
                                 "outer-margin-left",
                                 "outer-margin-right",
                                 "outer-margin-top",
                                 "outer-margin-bottom",
                                 "width",
                                 "height",
                                 "min-width",
                                 "max-width",
                                 "min-height",
                                 "max-height",
                                 "x",
                                 "y",
                                 "z-index",
                                 "spacing",
                                 "line-spacing",
                                 "animation-index",
                                 "dye-mask-animation-index",
                                 "font-size",
                                 "font-resid",
                                 "animations",
                                 "dye-mask-animations",
                                 "fixed",
                                 "fixed-top",
                                 "fixed-bottom",
                                 "fixed-left",
                                 "fixed-right",
                                 "relative-left",
                                 "relative-top",
                                 "foreground-relative-left",
                                 "foreground-relative-top"}) {
            m[name] = {K::eInteger};
        }
        for (char const* role : {"background", "foreground", "selection-background", "selection-foreground",
                                 "dye", "background-border", "foreground-border"}) {
            m[std::string(role) + "-color"] = {K::eColour};
            m[std::string(role) + "-color-palette"] = {K::eInteger};
        }
        m["draw_foreground"] = m["picture-includes-margin"] = m["font-hinting"] = {K::eFlag};
        m["horizontal-alignment"] = m["vertical-alignment"] = m["font-style"] = m["font-family"] = {K::eWord};
        m["font-name"] = {K::eURL};
        m["image"] = m["dye-mask"] = {K::eURL, K::eWord};
        return m;
    }();
    return known;
}

ValueKind kindOf(Property const& property)
{
    switch (property.getUnit()) {
    case Property::eColor:
        return ValueKind::eColour;
    case Property::eBoolean:
        return ValueKind::eFlag;
    case Property::eURL:
        return ValueKind::eURL;
    case Property::eString: {
        auto const& word = *property.get<std::string>();
        if (word == "yes" || word == "no") {
            return ValueKind::eFlag;
        }
        return ValueKind::eWord;
    }
    default:
        return property.get<std::int32_t>() ? ValueKind::eInteger : ValueKind::eWord;
    }
}

// A misspelt name or a value of the wrong kind is not an error for the parser;
// the toolkit would silently ignore it.
TEST_F(SkinStylesheet, DeclaresOnlyWhatTheToolkitReads)
{
    for (auto const& rule : rules()) {
        for (auto const& property : rule.properties) {
            std::string const name = property.getName().string();
            auto const known = knownDeclarations().find(name);
            if (known == knownDeclarations().end()) {
                ADD_FAILURE() << "line " << rule.line << ": unknown declaration " << name;
                continue;
            }
            ValueKind const kind = kindOf(property);
            bool const noColour = known->second.count(ValueKind::eColour) &&
                                  property.getUnit() == Property::eString &&
                                  *property.get<std::string>() == "no";
            EXPECT_TRUE(known->second.count(kind) || noColour)
                << "line " << rule.line << ": value of " << name;
        }
    }
}

// The window shows its states through attributes; the stylesheet must select
// on every value the window sets.
struct AttributeUse
{
    char const* widget; // id, or class after "."
    char const* attribute;
    std::vector<char const*> values;
};

bool selects(BWL::ClassSelector const& c, BWL::AttibuteSelector const& a, AttributeUse const& use,
             char const* value)
{
    bool const byClass = use.widget[0] == '.';
    bv::symbol const name(byClass ? use.widget + 1 : use.widget);
    if ((byClass ? c.getClass() : c.getId()) != name) {
        return false;
    }
    auto const condition = a.getConditions().find(bv::symbol(use.attribute));
    if (condition == a.getConditions().end()) {
        return false;
    }
    auto const equals = condition->second.find(BWL::AttibuteSelector::eEquals);
    return equals != condition->second.end() && equals->second == value;
}

TEST_F(SkinStylesheet, SelectsOnEveryAttributeValueTheWindowSets)
{
    std::vector<char const*> steps;
    static char const* const kSteps[] = {"S0", "S1", "S2", "S3", "S4",  "S5",
                                         "S6", "S7", "S8", "S9", "S10", "S11"};
    steps.assign(std::begin(kSteps), std::end(kSteps));
    AttributeUse const uses[] = {
        {"FirmwareUpdaterInfoPanel", "background", {"info", "ok", "error"}},
        {"FirmwareUpdaterInfoPanelIcon", "icon", {"ok", "error"}},
        {".FirmwareUpdaterInstalledFirmwareRevisionValue", "state", {"success", "fail", "neutral"}},
        {"FirmwareUpdaterButtonAction", "hasFocus", {"true"}},
        {"FirmwareUpdaterButtonQuit", "hasFocus", {"true"}},
        {"FirmwareUpdaterSpinningProgressWheel", "step", steps},
        {"FirmwareUpdaterFirmwarePanelDeviceImage", "product", {"QDQ7"}},
        {"FirmwareUpdaterAboutTitle", "titleLength", {"large"}},
    };
    for (auto const& use : uses) {
        for (char const* value : use.values) {
            bool found = false;
            for (auto const& rule : rules()) {
                for (auto const& selector : rule.selectors) {
                    found = found ||
                            selects(selector.getClassSelector(), selector.getAttributeSelector(), use, value);
                    for (auto const& parent : selector.getParents()) {
                        found = found || selects(parent.m_class, parent.m_attributes, use, value);
                    }
                }
            }
            EXPECT_TRUE(found) << use.widget << "[" << use.attribute << "=" << value << "]";
        }
    }
}

// Information pages mark their icon "error" like failures do: on the neutral
// panel the icon must not be the failure's.
TEST_F(SkinStylesheet, InformationPagesDoNotShowTheFailureIcon)
{
    AttributeUse const icon{"FirmwareUpdaterInfoPanelIcon", "icon", {}};
    AttributeUse const panel{"FirmwareUpdaterInfoPanel", "background", {}};
    std::string onFailure, onInformation;
    for (auto const& rule : rules()) {
        auto const* image = find(rule, "image");
        for (auto const& selector : rule.selectors) {
            if (!image ||
                !selects(selector.getClassSelector(), selector.getAttributeSelector(), icon, "error")) {
                continue;
            }
            if (selector.getParents().empty()) {
                onFailure = *image->get<std::string>();
            } else if (selects(selector.getParents().front().m_class,
                               selector.getParents().front().m_attributes, panel, "info")) {
                onInformation = *image->get<std::string>();
            }
        }
    }
    EXPECT_FALSE(onFailure.empty());
    EXPECT_FALSE(onInformation.empty());
    EXPECT_NE(onInformation, onFailure);
}

} // namespace
} // namespace BV::test::skin
