// Every text of the updater's window is readable (contrast of at least 4.5:1,
// WCAG AA) as the real skin shows it: the wizard runs on the headless binding
// against the simulated controller into each page, and for every shown text
// widget the test reads the foreground colour the widget's drawing cache
// gives it in its current state, and takes the background from the painted
// window: the page is painted once as shown and once without that widget's
// text; the pixels that differ are the text's, and the text-free picture
// within their bounds is what the text sits on (colours, pictures, the
// About veil, all composited as the user sees them); some pixel of the text
// must show the style's colour, so the colour read is the one painted. The
// buttons are looked at in the states the user sees too: normal, under the
// mouse, pressed and disabled. A fixture sheet with two unreadable texts
// shows that the check finds them.

#include "WizardFixture.h"

#include "BWL/Skin/ManagerContainer.h"
#include "BWL/Style/StyleSheet.h"
#include "BWL/Style/StyleSheetManager.h"
#include "BWL/Tree/Pane.h"
#include "StreamText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <set>
#include <tuple>

namespace BV::Testing {
namespace {

constexpr double kMinimumContrast = 4.5;

// ---- WCAG contrast ----------------------------------------------------------

// One sRGB channel (shift 16 red, 8 green, 0 blue) linearised.
double linearChannel(std::uint32_t colour, int shift)
{
    double const c = double((colour >> shift) & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(std::uint32_t colour)
{
    return 0.2126 * linearChannel(colour, 16) + 0.7152 * linearChannel(colour, 8) +
           0.0722 * linearChannel(colour, 0);
}

// The contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(std::uint32_t a, std::uint32_t b)
{
    double const la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour (0xAARRGGBB, not premultiplied) as it shows over an opaque one.
std::uint32_t over(std::uint32_t colour, std::uint32_t backdrop)
{
    unsigned const a = colour >> 24;
    std::uint32_t result = 0xFF000000u;
    for (int const shift : {0, 8, 16}) {
        unsigned const s = (colour >> shift) & 0xFF, d = (backdrop >> shift) & 0xFF;
        result |= std::uint32_t((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return result;
}

// The largest difference of the two colours' red, green and blue.
int channelDistance(std::uint32_t a, std::uint32_t b)
{
    int distance = 0;
    for (int const shift : {0, 8, 16})
        distance = std::max(distance, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return distance;
}

std::string hex(std::uint32_t colour)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%08X", unsigned(colour));
    return buffer;
}

// ---- The texts of a tree ----------------------------------------------------

// A widget that draws one text with a panel drawer.
struct tTextWidget
{
    BWL::Widget* widget = nullptr;
    std::string text;
    BWL::PanelDrawer* drawer = nullptr;
};

std::optional<tTextWidget> asTextWidget(BWL::Widget& w)
{
    if (auto* label = dynamic_cast<BWL::TextPanel<BWL::Label>*>(&w))
        return tTextWidget{&w, label->getText(), &label->getDrawer()};
    if (auto* button = dynamic_cast<BWL::TextPanel<BWL::Button>*>(&w))
        return tTextWidget{&w, button->getText(), &button->getDrawer()};
    if (auto* lines = dynamic_cast<BWL::DETAIL::MultilineText*>(&w))
        return tTextWidget{&w, lines->getText(), &lines->getDrawer()};
    return std::nullopt;
}

// Every text widget of the subtree that is shown with a text.
void collectTexts(BWL::Widget& w, std::vector<tTextWidget>& out)
{
    if (!w.isVisible() || w.getClipRect().isEmpty())
        return;
    if (auto text = asTextWidget(w); text && !text->text.empty())
        out.push_back(*text);
    for (auto const& child : w.getChildren())
        collectTexts(*child, out);
}

// The names from the root down, a name that several siblings share
// numbered from 1.
std::string pathOf(BWL::Widget const& w)
{
    std::string step = w.getName().string();
    if (BWL::Widget const* parent = w.getParent()) {
        int index = 0, same = 0;
        for (auto const& sibling : parent->getChildren()) {
            if (sibling->getName() != w.getName())
                continue;
            ++same;
            if (sibling.get() == &w)
                index = same;
        }
        if (same > 1)
            step += "[" + std::to_string(index) + "]";
        return pathOf(*parent) + "/" + step;
    }
    return step;
}

// One text as measured: the colour its style gives it now and the painted
// background pixel it contrasts least with.
struct tMeasure
{
    std::string view; // the page and the state of the widget
    std::string path;
    std::string text;
    std::uint32_t foreground = 0;
    std::uint32_t background = 0;
    double ratio = 0.0;
    bool drawn = false;       // some pixel of the text was painted
    int colourDistance = 256; // of the text pixel nearest the style's colour
};

std::string describe(tMeasure const& m)
{
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f:1", m.ratio);
    return m.view + ": " + m.path + " \"" + m.text.substr(0, 40) + "\" " + hex(m.foreground) + " on " +
           hex(m.background) + " = " + ratio + (m.drawn ? "" : " (no pixel of the text drawn)");
}

class TextContrast : public WizardFixture
{
protected:
    // Pending changes reach the headless screen.
    void repaint(BWL::Widget& w)
    {
        w.setInvalid(0);
        tick();
    }

    // Paints the window without the widget's text and compares.
    tMeasure measure(tTextWidget const& t, std::string const& view)
    {
        BWL::Widget& w = *t.widget;
        auto const& screen = window().getScreen();
        repaint(w);
        auto const shown = screen;
        t.drawer->setTextCropper([](std::string const&, UIA::Font const&, int) { return std::string(); });
        repaint(w);
        auto const bare = screen;
        t.drawer->setTextCropper({});
        repaint(w);

        tMeasure m{view, pathOf(w), t.text};
        BWL::DrawingCache const* cache = t.drawer->getDrawingCache(w);
        m.foreground =
            cache ? cache->getColor(BWL::DrawingCache::eForeground, false, t.drawer->getColourIndex()) : 0u;

        // The text's pixels: where the two pictures differ within the widget's
        // visible part (device pixels).
        int const scale = int(std::lround(w.getBackingScaleFactor()));
        GP::Rect const clip = w.getClipRect();
        GP::Rect const device(clip.left * scale, clip.top * scale, std::min(clip.right * scale, bare.width),
                              std::min(clip.bottom * scale, bare.height));
        GP::Rect glyphs;
        bool restored = true;
        for (int y = device.top; y < device.bottom; ++y) {
            for (int x = device.left; x < device.right; ++x) {
                if (shown.pixel(x, y) != bare.pixel(x, y))
                    glyphs = glyphs.boundingUnion({x, y, x + 1, y + 1});
                restored = restored && screen.pixel(x, y) == shown.pixel(x, y);
            }
        }
        EXPECT_TRUE(restored) << m.path << ": the text comes back as it was";
        m.drawn = !glyphs.isEmpty();
        // The style's colour is what the painter used: some pixel of the text
        // (where a stem covers it whole) shows it over its background.
        for (int y = glyphs.top; y < glyphs.bottom; ++y)
            for (int x = glyphs.left; x < glyphs.right; ++x)
                m.colourDistance =
                    std::min(m.colourDistance,
                             channelDistance(shown.pixel(x, y),
                                             over(m.foreground, over(bare.pixel(x, y), 0xFF000000u))));
        // Nothing of the text shows (its colour is the background's, or it
        // has none): the whole visible inner box counts.
        GP::Rect const inner = w.getInnerRect().intersection(clip);
        GP::Rect const area = m.drawn ? glyphs
                                      : GP::Rect(inner.left * scale, inner.top * scale, inner.right * scale,
                                                 inner.bottom * scale)
                                            .intersection(device);

        m.ratio = 21.0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                std::uint32_t const backdrop = over(bare.pixel(x, y), 0xFF000000u);
                double const ratio = contrastRatio(over(m.foreground, backdrop), backdrop);
                if (ratio < m.ratio) {
                    m.ratio = ratio;
                    m.background = backdrop;
                }
            }
        }
        if (area.isEmpty())
            m.ratio = 1.0;
        return m;
    }

    // Every text of the subtree as the page shows it, then each shown button
    // disabled, under the mouse and pressed.
    std::vector<tMeasure> measurePage(std::string const& page, BWL::Widget& subtree, bool buttonStates)
    {
        std::vector<tMeasure> measures;
        std::vector<tTextWidget> texts;
        collectTexts(subtree, texts);
        EXPECT_FALSE(texts.empty()) << page << ": no text shown";
        for (auto const& t : texts)
            measures.push_back(measure(t, page));
        if (!buttonStates)
            return measures;

        int const state = wizard().getState();
        for (eTarget const target : {kAction, kQuit, kAbout}) {
            auto& button = static_cast<BWL::Button&>(widget(target));
            auto const text = asTextWidget(button);
            if (!button.isVisible() || text->text.empty())
                continue;
            button.setEnabled(false);
            repaint(button);
            EXPECT_FALSE(button.isEnabled());
            measures.push_back(measure(*text, page + ", disabled"));
            button.setEnabled(true);
            repaint(button);

            GP::Rect const r = button.getWindowRect();
            GP::Point const centre(r.left + r.width() / 2, r.top + r.height() / 2);
            window().mouseMove(centre);
            repaint(button);
            EXPECT_TRUE(button.isOver()) << pathOf(button);
            measures.push_back(measure(*text, page + ", under the mouse"));
            window().mouseDown(0, centre);
            repaint(button);
            EXPECT_TRUE(button.isDown()) << pathOf(button);
            measures.push_back(measure(*text, page + ", pressed"));
            // Released away from the button: no click.
            GP::Point const away(2, 2);
            window().mouseMove(away, 0, true);
            window().mouseUp(0, away);
            repaint(button);
            EXPECT_FALSE(button.isOver() || button.isDown()) << pathOf(button);
            EXPECT_EQ(wizard().getState(), state) << "the button was released away from it";
            EXPECT_FALSE(wizard().getOverlay().isVisible());
        }
        return measures;
    }

    static std::vector<tMeasure> unreadable(std::vector<tMeasure> const& measures)
    {
        std::vector<tMeasure> low;
        std::copy_if(measures.begin(), measures.end(), std::back_inserter(low),
                     [](tMeasure const& m) { return m.ratio < kMinimumContrast; });
        return low;
    }
};

// ---- The pages of the real skin -------------------------------------------

struct tPageCase
{
    char const* name;
    char const* scenario;
    std::vector<Step> steps;
    int state;
    bool holdDownload = false; // the download never ends
    bool about = false;        // the About overlay is open over the page
};

std::vector<tPageCase> const kPages = {
    {"no device", "none", {}, 0},
    {"no update", "current-firmware", {}, 1},
    {"update available", "old-firmware", {}, 2},
    {"updating", "old-firmware", {Click{kAction}}, 3, true},
    {"no update mode", "never-returns", {Click{kAction}}, 4},
    {"update successful", "old-firmware", {Click{kAction}, UntilDone{}}, 5},
    {"update failed", "stall-at-block", {Click{kAction}, UntilDone{}}, 6},
    {"About", "old-firmware", {Click{kAbout}}, 2, false, true},
};

void PrintTo(tPageCase const& page, std::ostream* out)
{
    *out << page.name;
}

class PageContrast : public TextContrast, public ::testing::WithParamInterface<std::tuple<tPageCase, int>>
{};

TEST_P(PageContrast, EveryTextIsReadable)
{
    auto const& [page, scale] = GetParam();
    start(page.scenario, page.steps, [&](FirmwareUpdaterConfig& config) {
        if (page.holdDownload)
            holdDownloads(config);
    });
    window().setBackingScale(float(scale));
    tick();
    for (Step const& step : page.steps)
        apply(step);
    ASSERT_EQ(wizard().getState(), page.state);
    ASSERT_EQ(wizard().getOverlay().isVisible(), page.about);

    std::string const view = std::string(page.name) + " at scale " + std::to_string(scale);
    // With the About panel open only its texts are read: the page below is
    // veiled on purpose.
    BWL::Widget& subtree = page.about ? static_cast<BWL::Widget&>(wizard().getOverlay()) : wizard();
    auto const measures = measurePage(view, subtree, !page.about);
    for (auto const& m : unreadable(measures))
        ADD_FAILURE() << "below " << kMinimumContrast << ":1: " << describe(m);
    auto const worst = std::min_element(measures.begin(), measures.end(),
                                        [](auto const& a, auto const& b) { return a.ratio < b.ratio; });
    if (worst != measures.end())
        std::printf("%zu texts, the lowest contrast: %s\n", measures.size(), describe(*worst).c_str());
    for (auto const& m : measures) {
        EXPECT_TRUE(m.drawn) << describe(m);
        // Anti-aliasing leaves the smallest texts a few levels short of
        // their colour.
        EXPECT_LE(m.colourDistance, 12) << "not painted in the colour its style gives: " << describe(m);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageContrast,
                         ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(1, 2)),
                         [](auto const& info) {
                             return testName(std::get<0>(info.param).name) + "_scale" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- The check finds what is unreadable -----------------------------------

// The real sheet with two rules that win over its own: a caption in dim
// grey on the card, and the quit button's text under the mouse.
TEST_F(TextContrast, AFixtureSheetWithUnreadableTextsIsReported)
{
    constexpr std::uint32_t kDimCaption = 0xFF4A5361, kDimOver = 0xFF5C6675;
    start("none", {});
    auto* resources = BWL::ManagerContainer::get();
    ASSERT_NE(resources, nullptr);
    std::string sheetText = testsupport::readAll(
        resources->getResourceStream("FirmwareUpdaterStyles.txt", BWL::ManagerContainer::eStylesheet, true));
    ASSERT_GT(sheetText.size(), 1000u);
    sheetText += "\nBar Label.FirmwareUpdaterSerialNumberLabel { foreground-color: #4A5361; }\n"
                 "Button#FirmwareUpdaterButtonQuit:over { foreground-color: #5C6675; }\n";
    auto& sheet = BWL::StyleSheetManager::get()->addStyleSheet("contrast fixture");
    ASSERT_TRUE(sheet.createDirect(sheetText));
    wizard().getPane()->setStyleSheet(&sheet);
    tick();

    std::set<std::tuple<std::string, std::string, std::uint32_t>> found;
    for (auto const& m : unreadable(measurePage("no device", wizard(), true))) {
        found.emplace(m.view, m.path, m.foreground);
        EXPECT_TRUE(m.drawn) << describe(m);
        EXPECT_LT(m.ratio, 3.0) << describe(m);
    }
    std::string const row = "FirmwareUpdaterMainWidget/FirmwareUpdaterBodyPanel/FirmwareUpdaterFirmwarePanel/"
                            "FirmwareUpdaterFirmwarePanelBody/FirmwareUpdaterFirmwarePanelRevisions/"
                            "FirmwareUpdaterFirmwarePanelRevisionsRow[3]/Label";
    std::string const quit = "FirmwareUpdaterMainWidget/FirmwareUpdaterBodyPanel/FirmwareUpdaterButtonPanel/"
                             "FirmwareUpdaterButtonQuit";
    // Pressed, the button is under the mouse as well.
    decltype(found) const expected = {{"no device", row, kDimCaption},
                                      {"no device, under the mouse", quit, kDimOver},
                                      {"no device, pressed", quit, kDimOver}};
    EXPECT_EQ(found, expected);
}

} // namespace
} // namespace BV::Testing
