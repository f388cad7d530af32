// The standard look painted from a stylesheet: colours and outlines, nine-
// slice pictures, animation frames, picture displacement, dye masks, text,
// clipping and the order of parents and children, compared pixel by pixel
// at scale 1 and 2 with what the test computes for every device pixel.

#include "../Controls/ControlsFixture.h"
#include "PixelCheck.h"

#include "BWL/Controls/Button.h"
#include "BWL/Controls/Label.h"
#include "BWL/Controls/MultilineLabel.h"
#include "BWL/Layout/Bar.h"
#include "BWL/Paint/BackgroundDrawingCanvas.h"
#include "UIA/InputEvents.h"

#include <map>
#include <optional>

namespace bwltest {
namespace {

using BWL::Label;

constexpr std::uint32_t kYellow = 0xFFFFFF00;
constexpr std::uint32_t kNavy = 0xFF202080;
constexpr std::uint32_t kPurple = 0xFFC000C0;

// The nine areas of the nine-slice picture, row by row.
constexpr std::uint32_t kSlice[9] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF500000,
                                     0xFF600000, 0xFF700000, 0xFF800000, 0xFF900000};
// The three frames of the animation strip.
constexpr std::uint32_t kFrames[3] = {0xFF000010, 0xFF000020, 0xFF000030};

// The area (0 to 2) of coordinate v in a length of n with borders b.
int band(int v, int n, int b)
{
    return v < b ? 0 : v >= n - b ? 2 : 1;
}

// Device rectangle of a logical one.
GP::Rect device(GP::Rect const& r, int s)
{
    return GP::Rect(r.left * s, r.top * s, r.right * s, r.bottom * s);
}

// What is expected per device pixel: layers painted in order, each within
// its device clip; a layer that answers nothing leaves what is below.
struct Expected
{
    struct tLayer
    {
        GP::Rect clip;
        std::function<std::optional<std::uint32_t>(int x, int y)> colour;
    };
    std::vector<tLayer> layers;
    int scale = 1;

    // A filled box with an outline one logical pixel wide.
    void box(BWL::Widget const& w, std::uint32_t fill, std::uint32_t border)
    {
        GP::Rect const r = w.getWindowRect();
        int const s = scale;
        layers.push_back({device(w.getClipRect(), s), [=](int x, int y) -> std::optional<std::uint32_t> {
                              GP::Point const p(x / s, y / s);
                              if (!r.contains(p))
                                  return std::nullopt;
                              bool const edge =
                                  p.x == r.left || p.y == r.top || p.x == r.right - 1 || p.y == r.bottom - 1;
                              if (edge && (border >> 24))
                                  return border;
                              if (fill >> 24)
                                  return fill;
                              return std::nullopt;
                          }});
    }
    // One colour over a device rectangle, seen through the widget's clip.
    void area(BWL::Widget const& w, GP::Rect const& rect, std::uint32_t colour)
    {
        layers.push_back({device(w.getClipRect(), scale), [=](int x, int y) -> std::optional<std::uint32_t> {
                              if (rect.contains(GP::Point(x, y)))
                                  return colour;
                              return std::nullopt;
                          }});
    }
    std::uint32_t at(int x, int y) const
    {
        std::uint32_t colour = 0;
        for (tLayer const& layer : layers)
            if (layer.clip.contains(GP::Point(x, y)))
                if (auto c = layer.colour(x, y))
                    colour = *c;
        return colour;
    }
};

class PanelPaint : public ControlsFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        scale = GetParam();
        pane->setSize({80, 50});
        for (int s : {1, 2}) {
            std::string const suffix = s == 2 ? "@2x" : "";
            // 6 x 6 logical with borders of 2: two pixels per area.
            writePicture("slice" + suffix + ".tga", 6 * s, 6 * s,
                         [s](int x, int y) { return kSlice[3 * band(y, 6 * s, 2 * s) + band(x, 6 * s, 2 * s)]; });
            // Three frames of 4 x 4 stacked top to bottom.
            writePicture("strip" + suffix + ".tga", 4 * s, 12 * s, [s](int, int y) { return kFrames[y / (4 * s)]; });
            // The left half of a 4 x 4 mask lets the dye through.
            writePicture("mask" + suffix + ".tga", 4 * s, 4 * s,
                         [s](int x, int) { return x < 2 * s ? 0xFF808080u : 0x00808080u; });
        }
    }
    std::shared_ptr<Label> label(std::string const& name, Placement at, BWL::Widget* parent = nullptr)
    {
        auto l = std::make_shared<Label>();
        l->style("", nullptr);
        l->setMinSize({0, 0}); // the sizes given here, below the default minimum
        l->setPos({at.x, at.y});
        l->setSize({at.w, at.h});
        (parent ? *parent : static_cast<BWL::Widget&>(*root)).insertChildWidget(l, name);
        return l;
    }
    // Laid out and painted whole at the scale into a canvas first filled
    // with the sentinel colour.
    void paint()
    {
        pane->setBackingScaleFactor(float(scale));
        update();
        canvas.setBackingScaleFactor(float(scale));
        canvas.onSize(pane->getSize());
        canvas.clear(kSentinel);
        pane->paint(canvas, GP::Region(), BWL::Pane::kPaintAll);
    }

    // The pane's area in device pixels, all transparent.
    UIA::Picture blank() const
    {
        UIA::Picture picture;
        picture.setSize(pane->getSize().x * scale, pane->getSize().y * scale);
        picture.clear(0);
        return picture;
    }

    int scale = 1;
    BWL::BackgroundDrawingCanvas canvas;
};

TEST_P(PanelPaint, TheStandardLookFollowsTheStylesheet)
{
    useSheet("Label#fill { background-color: #C00000; background-border-color: #FFFFFF; }\n"
             "Label#outline { background-color: rgba(255, 0, 0, 0); background-border-color: #FFFFFF; }\n"
             "Label#slice { image: url('slice.tga'); fixed: 2; margin: 1; }\n"
             "Label#strip { image: url('strip.tga'); animations: 3; animation-index: 1; relative-left: 1; "
             "relative-top: 1; }\n"
             "Label#hooked { image: url('strip.tga'); animations: 3; }\n"
             "Label#dyed { background-color: #00C000; dye-mask: url('mask.tga'); dye-color: #0000C0; }\n"
             "Label#parent { background-color: #202080; background-border-color: #FFFF00; }\n"
             "Label#after { background-border-color: #FFFF00; draw_foreground: true; }\n"
             "Label#kid { background-color: #00C000; }\n"
             "Label#cut { background-color: #C000C0; }\n"
             "Bar { background-color: #0000C0; background-border-color: #FFFF00; dye-mask: url('mask.tga'); "
             "dye-color: #00C000; }\n");
    auto fill = label("fill", {2, 2, 20, 12});
    auto outline = label("outline", {24, 2, 20, 12});
    auto slice = label("slice", {46, 2, 30, 20});
    auto strip = label("strip", {2, 16, 20, 20});
    auto hooked = label("hooked", {2, 30, 20, 20});
    hooked->getDrawer().setAnimationIndexHook([](BWL::Widget const&, unsigned index) { return index + 2; });
    auto dyed = label("dyed", {10, 16, 8, 8});
    auto parent = label("parent", {24, 16, 20, 20});
    auto kid = label("kid", {0, 0, 10, 10}, parent.get());
    auto cut = label("cut", {15, 15, 10, 10}, parent.get());
    auto after = label("after", {46, 26, 20, 20});
    auto kid2 = label("kid", {0, 0, 10, 10}, after.get());
    auto bar = std::make_shared<BWL::Bar>();
    bar->style(BWL::kAlignBottom, nullptr);
    bar->setMinSize({0, 0});
    bar->setPos({68, 26});
    bar->setSize({10, 20});
    root->insertChildWidget(bar, "bar");
    paint();

    // A picture that is not stretched fixes the widget's size.
    EXPECT_EQ(strip->getSize(), GP::Point(4, 4));
    EXPECT_EQ(cut->getClipRect(), GP::Rect(39, 31, 44, 36));

    int const s = scale;
    Expected e;
    e.scale = s;
    e.box(*fill, kRed, kWhite);
    e.box(*outline, 0, kWhite);
    GP::Rect const sliceArea = device(GP::Rect(47, 3, 75, 21), s);
    e.layers.push_back({device(slice->getClipRect(), s), [=](int x, int y) -> std::optional<std::uint32_t> {
                            if (!sliceArea.contains(GP::Point(x, y)))
                                return std::nullopt;
                            return kSlice[3 * band(y - sliceArea.top, sliceArea.height(), 2 * s) +
                                          band(x - sliceArea.left, sliceArea.width(), 2 * s)];
                        }});
    // Frame 1, moved by the displacement (1, 1) and cut by the widget.
    e.area(*strip, device(GP::Rect(3, 17, 7, 21), s), kFrames[1]);
    // Frame 0 of the style, made frame 2 by the hook.
    e.area(*hooked, device(hooked->getWindowRect(), s), kFrames[2]);
    e.box(*dyed, kGreen, 0);
    e.area(*dyed, device(GP::Rect(10, 16, 12, 20), s), kBlue);
    e.box(*parent, kNavy, kYellow);
    e.box(*kid, kGreen, 0); // children cover their parent
    e.box(*cut, kPurple, 0);
    e.box(*kid2, kGreen, 0);
    e.box(*after, 0, kYellow); // painted after its child, over it
    e.box(*bar, kBlue, kYellow);
    e.area(*bar, device(GP::Rect(68, 26, 70, 30), s), kGreen);
    EXPECT_TRUE(pixelsAre(canvas.getPicture(), [&](int x, int y) { return e.at(x, y); }));
}

TEST_P(PanelPaint, TextIsDrawnInTheInnerBoxAlignedMovedAndClipped)
{
    useSheet("Label { background-color: #000000; foreground-color: #FFFFFF; margin: 3; }\n"
             "Label#centred { horizontal-alignment: center; vertical-alignment: bottom; "
             "foreground-relative-left: 2; foreground-relative-top: -1; }\n"
             "Label#silent { foreground-color: rgba(255, 255, 255, 0); }\n");
    auto left = label("left", {2, 2, 70, 18});
    auto centred = label("centred", {2, 22, 40, 18});
    auto silent = label("silent", {44, 22, 30, 18});
    left->setText("Firmware 1.2");
    centred->setText("Update");
    silent->setText("Hidden");
    paint();

    UIA::Font const& font = defaultFont(float(scale));
    UIA::Picture expected = blank();
    struct tText
    {
        BWL::Widget const* widget;
        std::string text;
        GP::Point displacement;
        unsigned alignment;
    };
    for (tText const& t : {tText{left.get(), "Firmware 1.2", {0, 0}, BWL::kAlignLeft | BWL::kAlignCenter},
                           tText{centred.get(), "Update", {2, -1}, BWL::kAlignCenter | BWL::kAlignBottom},
                           tText{silent.get(), "", {0, 0}, 0}}) {
        GP::Rect const clip = device(t.widget->getClipRect(), scale);
        expected.fillAreaUC(clip.left, clip.top, clip.width(), clip.height(), 0xFF000000);
        if (t.text.empty())
            continue;
        expected.setClipRect(clip);
        GP::Rect const inner = t.widget->getInnerRect().offsetBy(t.displacement.x, t.displacement.y);
        font.renderTextMultiline(expected, device(inner, scale), t.text, kWhite, UIA::Font::eAlignment(t.alignment),
                                 0);
        expected.resetClipRect();
    }
    EXPECT_TRUE(pixelsAre(canvas.getPicture(), [&](int x, int y) { return expected.getPixel(x, y); }));
}

// The room a text has is its rectangle's length in the text's direction less
// the text displacement (getMaxTextLength), in device pixels; the string
// cropper (or the cropping function that replaces it) shortens the text to
// it. A label without foreground colour draws no text and crops nothing.
TEST_P(PanelPaint, TextIsCroppedToTheRoomLeftInItsDirection)
{
    useSheet("Label { background-color: #000000; foreground-color: #FFFFFF; margin: 3; }\n"
             "Label#silent { foreground-color: no; }\n");
    std::string const text = "Installed Firmware Revision";
    auto cropped = label("cropped", {2, 2, 60, 18});
    auto silent = label("silent", {2, 42, 60, 8});
    cropped->getDrawer().getStringCropper() = UIA::StringCropper(UIA::StringCropper::kCropAppend, "...");
    bool silentCropped = false;
    silent->getDrawer().setTextCropper([&silentCropped](std::string const& t, UIA::Font const&, int) {
        silentCropped = true;
        return t;
    });
    silent->setText(text);
    cropped->setText(text);
    paint();

    EXPECT_FALSE(silentCropped);
    int const s = scale;
    UIA::Font const& font = defaultFont(float(s));
    std::string const shortened = UIA::StringCropper(UIA::StringCropper::kCropAppend, "...").cropString(text, font, 54 * s);
    EXPECT_LT(shortened.size(), text.size());
    UIA::Picture expected = blank();
    GP::Rect const clip = device(cropped->getClipRect(), s);
    expected.fillAreaUC(clip.left, clip.top, clip.width(), clip.height(), 0xFF000000);
    font.renderTextMultiline(expected, device(cropped->getInnerRect(), s), shortened, kWhite,
                             UIA::Font::eAlignment(BWL::kAlignLeft | BWL::kAlignCenter), 0);
    UIA::Picture const& painted = canvas.getPicture();
    EXPECT_TRUE(pixelsAre(painted, [&](int x, int y) {
        return clip.contains(GP::Point(x, y)) ? expected.getPixel(x, y) : painted.getPixel(x, y);
    }));
}

// getMaxTextLength of a label's inner box (54 by 40 here) for each rotation
// and displacement, and the room painting the label hands its cropping
// function: the same length, in device pixels. A rotation the canvas does not
// draw has no room.
TEST_P(PanelPaint, TheMaxTextLengthIsTheRoomTheTextIsCroppedTo)
{
    useSheet("Label { foreground-color: #FFFFFF; margin: 3; }\n"
             "Label.moved { foreground-relative-left: 5; foreground-relative-top: 4; }\n"
             "Label.back { foreground-relative-left: -2; foreground-relative-top: -6; }\n");
    struct tRoom
    {
        char const* style;
        BWL::eTextRotation rotation;
        int room;
    };
    tRoom const cases[] = {
        {"", BWL::kTextHorizontal, 54},      {"", BWL::kTextRotated90, 40},
        {"moved", BWL::kTextHorizontal, 49}, {"moved", BWL::kTextRotated90, 36},
        {"back", BWL::kTextHorizontal, 56},  {"back", BWL::kTextRotated90, 46},
        {"moved", BWL::eTextRotation(2), 0},
    };
    std::map<std::string, int> rooms;
    std::vector<std::shared_ptr<Label>> labels;
    for (tRoom const& c : cases) {
        std::string const name = "l" + std::to_string(labels.size());
        auto l = label(name, {2, 2, 60, 46});
        l->setStyle(c.style);
        l->setRotation(c.rotation);
        l->getDrawer().setTextCropper([&rooms, name](std::string const& t, UIA::Font const&, int room) {
            rooms[name] = room;
            return t;
        });
        l->setText("Installed Firmware Revision");
        labels.push_back(l);
    }
    paint();

    std::map<std::string, int> expected;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        tRoom const& c = cases[i];
        Label const& l = *labels[i];
        EXPECT_EQ(l.getDrawer().getMaxTextLength(l, BWL::PanelDrawer::getInnerBox(l), c.rotation), c.room)
            << c.style << " rotation " << int(c.rotation);
        expected[l.getName().string()] = c.room * scale;
    }
    EXPECT_EQ(rooms, expected);
}

// Lines of a MultilineLabel: each in a rectangle as wide as the inner width
// from the label's left edge, one line step high, below the previous one;
// the last line that fits ends in ".." when more follow.
TEST_P(PanelPaint, WrappedLinesArePlacedAlignedAndCutWithDots)
{
    useSheet("MultilineLabel { background-color: #000000; foreground-color: #FFFFFF; margin: 2; "
             "line-spacing: 1; }\n"
             "MultilineLabel#right { horizontal-alignment: right; vertical-alignment: center; }\n");
    pane->setSize({120, 80});
    int const d = lineHeight(float(scale)) + 1;
    int const w = widthOf("three", float(scale));
    struct tCase
    {
        char const* name;
        Placement at;
        unsigned alignment;
        int offset;                     // of the first line below the margin
        std::vector<std::string> lines; // as drawn
    };
    // Three lines; "cut" has room for two, so its second line ends in dots.
    int const cutHeight = 4 + 2 * d + 2;
    int const tallHeight = 4 + 3 * d + 9;
    std::vector<tCase> const cases = {
        {"cut", {2, 2, w + 4, cutHeight}, BWL::kAlignLeft | BWL::kAlignTop, 0, {"one ", "two .."}},
        {"right", {w + 10, 2, w + 4, tallHeight}, BWL::kAlignRight | BWL::kAlignTop, (tallHeight - 4 - 3 * d) / 2,
         {"one ", "two ", "three"}},
    };
    for (tCase const& c : cases) {
        auto label = std::make_shared<BWL::MultilineLabel>();
        label->setPos({c.at.x, c.at.y});
        label->setSize({c.at.w, c.at.h});
        root->insertChildWidget(label, c.name);
        label->setText("one two three");
    }
    paint();

    UIA::Font const& font = defaultFont(float(scale));
    UIA::Picture expected = blank();
    for (tCase const& c : cases) {
        GP::Rect const clip = device(GP::Rect(c.at.x, c.at.y, c.at.x + c.at.w, c.at.y + c.at.h), scale);
        expected.fillArea(clip.left, clip.top, clip.width(), clip.height(), 0xFF000000);
        expected.setClipRect(clip);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            int const top = c.at.y + 2 + c.offset + int(i) * d;
            GP::Rect const line(c.at.x, top, c.at.x + c.at.w - 4, top + d);
            font.renderTextMultiline(expected, device(line, scale), c.lines[i], kWhite,
                                     UIA::Font::eAlignment(c.alignment), 0);
        }
        expected.resetClipRect();
    }
    EXPECT_TRUE(pixelsAre(canvas.getPicture(), [&](int x, int y) { return expected.getPixel(x, y); }));
}

// Hovering a button changes its look through the stylesheet's "over" state:
// only its rectangle is collected and repainted, the rest of the picture
// stays as it was.
TEST_P(PanelPaint, AHoveredButtonAloneIsRepaintedInItsOverLook)
{
    useSheet("Button { background-color: #404040; background-border-color: #FFFFFF; }\n"
             "Button:over { background-color: #C0C0C0; }\n"
             "Label { background-color: #00C000; }\n");
    std::vector<std::shared_ptr<BWL::Button>> buttons;
    for (int i = 0; i < 3; ++i) {
        auto button = std::make_shared<BWL::Button>();
        button->style("", nullptr);
        button->setPos({4 + 25 * i, 4});
        button->setSize({20, 18});
        root->insertChildWidget(button, "button");
        buttons.push_back(button);
    }
    auto under = label("under", {4, 26, 70, 18});
    paint();
    UIA::Picture const& picture = canvas.getPicture();
    int const width = picture.getWidth();
    std::vector<std::uint32_t> const before(picture.getPixels(),
                                            picture.getPixels() + std::size_t(width) * picture.getHeight());

    UIA::MouseEventData move;
    move.position = {35, 10};
    pane->onMouse(UIA::kEventMouseMove, &move);
    GP::Region const region = update();
    GP::Rect const hovered = buttons[1]->getWindowRect();
    EXPECT_EQ(region, GP::Region(hovered));
    pane->paint(canvas, region, BWL::Pane::kPaintAll);

    int const s = scale;
    Expected e;
    e.scale = s;
    e.layers.push_back({GP::Rect(0, 0, 80 * s, 50 * s), [&](int x, int y) { return before[std::size_t(y) * width + x]; }});
    e.box(*buttons[1], 0xFFC0C0C0, kWhite);
    EXPECT_TRUE(pixelsAre(canvas.getPicture(), [&](int x, int y) { return e.at(x, y); }));
    // The first paint had the plain look everywhere.
    EXPECT_EQ(before[std::size_t((hovered.top + 5) * s) * width + (hovered.left + 5) * s], 0xFF404040u);
}

INSTANTIATE_TEST_SUITE_P(Scale, PanelPaint, ::testing::Values(1, 2),
                         [](auto const& info) { return "x" + std::to_string(info.param); });

} // namespace
} // namespace bwltest
