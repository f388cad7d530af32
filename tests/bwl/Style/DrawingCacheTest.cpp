// What painting reads from a widget's drawing cache: colours per state and
// through palettes, fonts, pictures, displacements and alignments.

#include "StyleFixture.h"

#include "../Skin/SkinFixture.h"
#include "BWL/Style/DrawingCache.h"
#include "BWL/Style/Properties.h"
#include "UIA/Font.h"
#include "UIA/Picture.h"

namespace BV::BWL::test {
namespace {

using Role = DrawingCache::eRole;

// The helpers find a widget's drawing cache through the StyleSheetManager, drive pointer states
// and write pictures into the skin.
class DrawingCacheTest : public StyleFixture
{
protected:
    DrawingCache& cache(std::string const& name)
    {
        DrawingCache* found = StyleSheetManager::get()->findDrawingCache(widget(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // A left-button press at the point, sent to the pane, is how the tests make a widget down.
    void press(GP::Point at)
    {
        UIA::MouseButtonEventData data;
        data.position = at;
        data.button = UIA::kMouseButtonLeft;
        data.state = UIA::kMouseButtonPressed;
        m_pane->onEvent(1000, &data);
    }

    // The black TGA of the given size is written into the skin's pictures folder, where the
    // sheets' url() values look for it.
    void writePicture(std::string const& name, int w, int h)
    {
        std::ofstream((m_skin / "pictures" / name).string(), std::ios::binary) << SkinFixture::tga(w, h, 0xFF000000);
    }
};

// The default stylesheet: over and down change the background; a widget that
// is both takes the colour of the earlier rule, down.
TEST_F(DrawingCacheTest, DefaultStylesheetStates)
{
    buildTree("Window#root");
    Widget& root = widget("root");
    DrawingCache& c = cache("root");
    // With true as the second argument the background role reads the border colour.
    EXPECT_EQ(c.getColor(Role::eBackground), 0xFFC0C0C0u);
    EXPECT_EQ(c.getColor(Role::eBackground, true), 0xFF808080u);
    EXPECT_EQ(c.getColor(Role::eForeground), 0xFF000000u);

    // Over lightens the background; over together with down takes the down colour, and leaving
    // over keeps it.
    m_pane->setOver(&root);
    EXPECT_EQ(c.getColor(Role::eBackground), 0xFFD0D0D0u);
    press({5, 5});
    ASSERT_TRUE(root.isDown());
    ASSERT_TRUE(root.isOver());
    EXPECT_EQ(c.getColor(Role::eBackground), 0xFFB0B0B0u);
    m_pane->setOver(nullptr);
    EXPECT_EQ(c.getColor(Role::eBackground), 0xFFB0B0B0u);
}

TEST_F(DrawingCacheTest, NoClearsAColourOfAMoreGeneralRule)
{
    // The value "no" in the more specific Bar rule clears the background to 0, while Label keeps
    // the colour from "*".
    useSheet("* { background-color: #C0C0C0; } Bar { background-color: no; }");
    buildTree("Window#root\n  Bar#bar\n  Label#label");
    EXPECT_EQ(cache("bar").getColor(Role::eBackground), 0u);
    EXPECT_EQ(cache("label").getColor(Role::eBackground), 0xFFC0C0C0u);
}

// The palette index comes from the Label rule, but the palette's entries are read from the rules
// of the Window root.
TEST_F(DrawingCacheTest, PalettesComeFromTheRoot)
{
    useSheet("Label { foreground-color: #102030; foreground-color-palette: 2; background-border-color: #111111; "
             "foreground-border-color: #222222; }\n"
             "Label:over { foreground-color-palette: 0; }\n"
             "Window { palette2-color0: #AABBCC; palette2-color3: #010203; palette2-color4: 5; }");
    buildTree("Window#root\n  Label#label");
    DrawingCache& c = cache("label");
    EXPECT_EQ(c.getPalette(Role::eForeground), 2);
    EXPECT_EQ(c.getColor(Role::eForeground, false, 0), 0xFFAABBCCu);
    EXPECT_EQ(c.getColor(Role::eForeground, false, 3), 0xFF010203u);
    EXPECT_EQ(c.getColor(Role::eForeground, false, 4), 0xFF102030u); // not a colour value
    EXPECT_EQ(c.getColor(Role::eForeground, false, 5), 0xFF102030u); // no such entry
    // With true, background reads background-border-color and dye reads foreground-border-color.
    EXPECT_EQ(c.getColor(Role::eBackground, true), 0xFF111111u);
    EXPECT_EQ(c.getColor(Role::eDye, true), 0xFF222222u);
    // Label's rules set only border colours, so the plain background is 0.
    EXPECT_EQ(c.getColor(Role::eBackground), 0u);
    m_pane->setOver(&widget("label"));
    // Over sets the palette to 0, so entry 0 now gives the plain foreground colour.
    EXPECT_EQ(c.getColor(Role::eForeground, false, 0), 0xFF102030u);
}

// A value of the wrong kind is ignored and the slot keeps what an earlier rule gave.
TEST_F(DrawingCacheTest, SlotsTakeOnlyValuesOfTheirKind)
{
    useSheet("Label { horizontal-alignment: right; vertical-alignment: bottom; animation-index: 3; "
             "dye-mask-animation-index: no; picture-includes-margin: yes; relative-left: 3; relative-top: -2px; "
             "foreground-relative-top: 4; dye-color: 5; selection-foreground-color: #0000FF; }\n"
             "Label:over { horizontal-alignment: center; vertical-alignment: middle; animation-index: 1.5; "
             "picture-includes-margin: 0; }\n"
             "Button { vertical-alignment: center; }");
    buildTree("Window#root\n  Label#label\n  Button#button");
    DrawingCache& c = cache("label");
    EXPECT_EQ(c.getHorizontalAlignment(), int(kAlignRight));
    EXPECT_EQ(c.getVerticalAlignment(), int(kAlignBottom));
    EXPECT_EQ(c.getAnimationIndex(), 3);
    // "no" gives index 0.
    EXPECT_EQ(c.getDyeMaskAnimationIndex(), 0);
    EXPECT_TRUE(c.getPictureIncludesMargin());
    // relative-left and relative-top move the picture and accept a px unit;
    // foreground-relative-top moves only the text.
    EXPECT_EQ(c.getPictureDisplacement(), GP::Point(3, -2));
    EXPECT_EQ(c.getTextDisplacement(), GP::Point(0, 4));
    EXPECT_EQ(c.getColor(Role::eDye), 0u); // a number is no colour
    EXPECT_EQ(c.getColor(Role::eSelectionForeground), 0xFF0000FFu);

    m_pane->setOver(&widget("label"));
    EXPECT_EQ(c.getHorizontalAlignment(), int(kAlignCenter));
    EXPECT_EQ(c.getVerticalAlignment(), int(kAlignLeft)); // an unknown word
    EXPECT_EQ(c.getAnimationIndex(), 3);                  // 1.5 is no index
    EXPECT_FALSE(c.getPictureIncludesMargin());

    DrawingCache& button = cache("button");
    // "center" is taken as a vertical word for Button; the argument is the answer only when no
    // rule sets the slot, as the two horizontal calls below show.
    EXPECT_EQ(button.getVerticalAlignment(kAlignTop), int(kAlignCenter));
    EXPECT_EQ(button.getHorizontalAlignment(), int(kAlignLeft));
    EXPECT_EQ(button.getHorizontalAlignment(kAlignRight), int(kAlignRight));
    EXPECT_EQ(button.getPictureDisplacement(), GP::Point());
    EXPECT_TRUE(button.getPicture().empty());
}

// Each state rule brings its own picture and nine-slice properties: the over rule's fixed-top does
// not inherit the base rule's fixed 2, so its left border is 0.
TEST_F(DrawingCacheTest, PicturesPerStateWithTheirNineSliceProperties)
{
    writePicture("a.png", 4, 6);
    writePicture("b.png", 8, 2);
    useSheet("Label { image: url('a.png'); fixed: 2; animations: 3; }\n"
             "Label:over { image: url(\"b.png\"); fixed-top: 1; }\n"
             "Label:down { image: no; }");
    buildTree("Window#root\n  Label#label");
    DrawingCache& c = cache("label");
    UIA::Picture const* a = c.getPicture().resolve(1.0f);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getWidth(), 4);
    EXPECT_EQ(a->getNumAnimations(), 3u);
    EXPECT_EQ(a->getFixedLeft(), 2);
    EXPECT_TRUE(a->isVertResizable() && a->isHorzResizable());

    m_pane->setOver(&widget("label"));
    UIA::Picture const* b = c.getPicture().resolve(1.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getWidth(), 8);
    EXPECT_EQ(b->getFixedTop(), 1);
    EXPECT_EQ(b->getFixedLeft(), 0);
    EXPECT_TRUE(b->isVertResizable());
    EXPECT_FALSE(b->isHorzResizable());
    // No rule names a dye-mask picture, so it stays empty.
    EXPECT_TRUE(c.getDyeMaskPicture().empty());
}

TEST_F(DrawingCacheTest, FontsFromSkinFilesAndTheDefault)
{
    boost::filesystem::copy_file(QDQ7_TEST_FONT, m_skin / "fonts/Skin.ttf");
    useSheet("Label { font-name: url('Skin.ttf'); font-size: 14px; }\n"
             "Button, Bar { font-size: 14px; font-family: Helvetica; }\n"
             "Panel { font-size: 12; font-hinting: false; }\n"
             "Slider { font-resid: 1; font-size: 20; font-style: underline; }");
    buildTree("Window#root\n  Label#label\n  Button#button\n  Panel#panel\n  Slider#slider");
    UIA::Font const* label = cache("label").getFont();
    ASSERT_NE(label, nullptr);
    // A url() font name loads the file from the skin's fonts folder, and the widget's font
    // property is that same font.
    EXPECT_EQ(label->getName(), "Skin.ttf");
    EXPECT_EQ(label->getSize(), 14);
    EXPECT_EQ(widget("label").getFontProperty(), label);

    // A font for each selector of the rule, though a family name cannot be
    // made into a font here: readers then take the default font.
    StyleSheet::tRules const* fonts = sheet().getRules(properties::font);
    ASSERT_NE(fonts, nullptr);
    int fromFamily = 0;
    for (auto const& [selector, property] : *fonts) {
        EXPECT_EQ(property.getUnit(), Property::eFont);
        if (selector.getLine() == 2)
            ++fromFamily;
    }
    EXPECT_EQ(fromFamily, 2);
    EXPECT_EQ(cache("button").getFont(), cache("button").getDefaultFont());
    EXPECT_EQ(widget("button").getFontProperty(), cache("button").getDefaultFont());

    // The default font data gives no font of its own.
    EXPECT_EQ(fonts->size(), 4u);
    // font-resid 1 takes the linked font, here at size 20 with underline.
    UIA::Font const* slider = cache("slider").getFont();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getSize(), 20);
    EXPECT_TRUE(slider->isUnderline());
    // Panel's size 12 with hinting off equals the default data, so its rule adds none of the four
    // entries and Panel reads the default font.
    EXPECT_EQ(cache("panel").getFont(), cache("panel").getDefaultFont());
}

} // namespace
} // namespace BV::BWL::test
