// Painting the updater's window: a 627 x 335 pane of about 40 styled widgets
// (labels, buttons and a wrapped text over nine-slice panels, pictures, a dye
// mask and texts in the linked default font) at backing scale 2.
//   FullPaint: the whole window, as on creation or a scale change.
//   HoverRepaint: the mouse enters or leaves one button: the collected region
//     (the button's rectangle) is repainted.
//   FullPaint_NoText / _NoPictures: the same window without texts, or
//     without pictures and dye masks, so that the share of each shows as the
//     difference to FullPaint.
//   DrawingCacheReads: the style lookups one full paint makes (every widget's
//     colours, picture, dye mask, font, alignments and displacements read
//     from its drawing cache).
// The pictures are written into a temporary skin folder at start.
// Run: <build>/bin/bench_bwl_paint

#include "../../tests/bwl/Skin/TgaFile.h"

#include "BWL/Controls/Button.h"
#include "BWL/Controls/Label.h"
#include "BWL/Controls/MultilineLabel.h"
#include "BWL/Paint/BackgroundDrawingCanvas.h"
#include "BWL/Skin/Lib.h"
#include "BWL/Style/StyleSheetManager.h"
#include "BWL/Tree/Pane.h"
#include "GP/Bundle.h"
#include "UIA/InputEvents.h"
#include "UIA/Lib.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace BV;
using namespace BV::BWL;

// Plain widget used only as the window's root; the name getClass returns is what the sheet's
// Holder rule selects, so the whole pane takes that rule's background.
class Holder : public WidgetTemplate<Holder>
{
public:
    bv::symbol getClass() const override { return bv::symbol("Holder"); }
};

// Rules select a widget by class and, after #, by the name given to insertChildWidget in Window,
// so every label named icon shares one rule. Button declares two animations and Button:over picks
// index 1; button.tga is written below as two frames stacked vertically, so a hovered button
// paints different pixels.
char const* const kSheet = R"(
Holder { background-color: #F0F0F0; }
Label#title { image: url('panel.tga'); fixed: 6; margin: 8; foreground-color: #FFFFFF; font-size: 20;
              horizontal-alignment: left; }
Label#caption { foreground-color: #606060; horizontal-alignment: right; }
Label#value { foreground-color: #202020; background-color: #FFFFFF; background-border-color: #C0C0C0; }
Label#device { image: url('device.tga'); }
Label#card { image: url('panel.tga'); fixed: 6; }
Label#icon { image: url('icon.tga'); dye-mask: url('icon.tga'); dye-color: #2060C0; }
Label#line { foreground-color: #404040; font-size: 11; }
MultilineLabel { foreground-color: #202020; background-color: #E8F0FF; margin: 4; line-spacing: 2; }
Button { image: url('button.tga'); fixed: 8; animations: 2; foreground-color: #FFFFFF;
         horizontal-alignment: center; }
Button:over { animation-index: 1; }
)";

// A rounded panel with a soft edge, a strip of two button looks, a device
// picture and an icon, each at scale 1 and 2.
void writeSkin(boost::filesystem::path const& pictures)
{
    auto write = [&](std::string const& name, int w, int h, auto pixel) {
        for (int s : {1, 2}) {
            std::ofstream((pictures / (name + (s == 2 ? "@2x.tga" : ".tga"))).string(), std::ios::binary)
                << test::tgaFile(w * s, h * s, [&](int x, int y) { return pixel(x, y, s); });
        }
    };
    write("panel", 24, 24, [](int x, int y, int s) -> std::uint32_t {
        // Distance to the nearest border in device pixels; at s = 2, x and y run 0 to 47 and a
        // pixel is on the soft edge when that distance is 0 or 1, keeping the edge one logical
        // pixel wide.
        int const edge = std::min(std::min(x, y), std::min(24 * s - 1 - x, 24 * s - 1 - y));
        return edge < s ? 0x80304050u : 0xFF304878u;
    });
    write("button", 32, 48, [](int x, int y, int s) -> std::uint32_t {
        // Frame 0 is the upper 24 * s rows, frame 1 the lower; y % (24 * s) measures the border
        // inside each frame, so at s = 1 the row y = 30 is row 6 of frame 1 and both frames get
        // their own 2 * s border.
        int const frame = y / (24 * s);
        int const edge = std::min(std::min(x, y % (24 * s)), std::min(32 * s - 1 - x, 24 * s - 1 - y % (24 * s)));
        return edge < 2 * s ? 0xC0101010u : frame ? 0xFF3080E0u : 0xFF2060C0u;
    });
    // The scale argument is ignored: the pattern comes from device coordinates, so the @2x file is
    // not an enlarged copy of the 1x file.
    write("device", 180, 110, [](int x, int y, int) -> std::uint32_t {
        return 0xFF000000u | std::uint32_t((x * 7) & 0xFF) << 16 | std::uint32_t((y * 5) & 0xFF) << 8 | 0x40u;
    });
    write("icon", 32, 32, [](int x, int y, int s) -> std::uint32_t {
        // Offsets from the centre (16 * s, 16 * s); pixels with dx² + dy² below 196 s², within a
        // radius of 14 * s, are set and the rest are zero, a disc the sheet uses both as picture
        // and as dye mask.
        int const dx = x - 16 * s, dy = y - 16 * s;
        return dx * dx + dy * dy < 196 * s * s ? 0xFFFFFFFFu : 0u;
    });
}

// Builds the window once, lays it out at scale 2 and sizes the canvas it paints into. widgets
// holds the children in insertion order, so widgets.front() is the title label.
struct Window
{
    Pane pane;
    std::shared_ptr<Holder> root = std::make_shared<Holder>();
    std::shared_ptr<Button> hoverTarget;
    std::vector<std::shared_ptr<Widget>> widgets;
    BackgroundDrawingCanvas canvas;

    // Places a new W at the rect's top-left with its size, inserts it under root with the name the
    // sheet's #name selectors match, and records it.
    template<class W>
    std::shared_ptr<W> add(std::string const& name, GP::Rect r)
    {
        auto w = std::make_shared<W>();
        w->setPos(r.topLeft());
        w->setSize(r.size());
        root->insertChildWidget(w, name);
        widgets.push_back(w);
        return w;
    }
    std::shared_ptr<Label> label(std::string const& name, GP::Rect r, std::string const& text)
    {
        auto l = add<Label>(name, r);
        l->style(text, nullptr);
        return l;
    }

    // With texts false every string becomes empty, so the widgets and their geometry stay the same
    // and only text drawing drops out.
    explicit Window(bool texts)
    {
        auto const text = [texts](char const* t) { return std::string(texts ? t : ""); };
        pane.setSize({627, 335});
        pane.setRoot(root, "root");
        label("title", {0, 0, 627, 48}, text("Deckmate Q7 Firmware Updater"));
        add<Button>("about", {560, 12, 620, 36})->style(text("About"), nullptr);
        label("card", {12, 56, 615, 200}, "");
        char const* captions[3] = {"Updater Firmware", "Installed Firmware", "Serial Number"};
        char const* values[3] = {"1.4.2", "1.3.9", "QDQ7-000-123-456"};
        for (int i = 0; i < 3; ++i) {
            label("value", {24, 62 + 22 * i, 160, 82 + 22 * i}, text(values[i]));
            label("caption", {170, 62 + 22 * i, 330, 82 + 22 * i}, text(captions[i]));
        }
        label("device", {400, 70, 580, 180}, "");
        label("icon", {24, 212, 56, 244}, "");
        auto info = add<MultilineLabel>("info", {64, 208, 615, 262});
        info->setText(text("A newer firmware is available for your controller. Keep the controller connected "
                           "while it is updated; the update takes about a minute."));
        // Twenty lines in five columns 75 apart and four rows 16 apart: i = 7 lands in column 2,
        // row 1, at {174, 146, 244, 162}.
        for (int i = 0; i < 20; ++i)
            label("line", {24 + 75 * (i % 5), 130 + 16 * (i / 5), 94 + 75 * (i % 5), 146 + 16 * (i / 5)},
                  text("Credit line"));
        for (int i = 0; i < 4; ++i)
            label("icon", {24 + 36 * i, 284, 56 + 36 * i, 316}, "");
        hoverTarget = add<Button>("action", {380, 280, 500, 320});
        hoverTarget->style(text("UPDATE"), nullptr);
        add<Button>("quit", {510, 280, 615, 320})->style(text("QUIT"), nullptr);
        pane.setBackingScaleFactor(2.0f);
        GP::Region region;
        pane.update(region);
        canvas.setBackingScaleFactor(2.0f);
        canvas.onSize(pane.getSize());
    }
    void paintAll() { pane.paint(canvas, GP::Region(), Pane::kPaintAll); }
};

// Installs kSheet as the current sheet, before each benchmark builds its Window. With pictures
// false, every image: and dye-mask: declaration is renamed, so no picture is referenced while the
// other declarations stay.
void useSheet(bool pictures)
{
    std::string sheet = kSheet;
    if (!pictures) {
        // Declarations nobody reads take the pictures' place.
        for (std::string const word : {"image:", "dye-mask:"}) {
            std::string const unread = "unread-" + word;
            // The next search starts after the inserted text: for a match at p, unread-image:
            // fills p to p + 12, so resuming at p + 13 skips the image: the replacement itself
            // contains, and the loop ends.
            for (std::size_t at = sheet.find(word); at != std::string::npos; at = sheet.find(word, at + unread.size()))
                sheet.replace(at, word.size(), unread);
        }
    }
    StyleSheetManager::get()->getCurrent().createDirect(sheet);
}

// The first paint loads pictures and glyphs; a window whose pictures did not
// load would measure nothing worth knowing.
bool firstPaint(benchmark::State& state, Window& window, bool pictures)
{
    // Runs before timing, so the loading it triggers is not measured. The title label, added
    // first, must resolve its picture at scale 2 or the skin was not found; without pictures there
    // is nothing to check.
    window.paintAll();
    LazyPicture const& title = StyleSheetManager::get()->getDrawingCache(*window.widgets.front()).getPicture();
    if (pictures && !title.resolve(2.0f)) {
        state.SkipWithError("the skin's pictures were not found");
        return false;
    }
    return true;
}

// With PAINT_BENCH_DUMP set, the window's picture is written there once as
// a binary PPM (alpha dropped), to see what is measured.
void dump(UIA::Picture const& picture)
{
    // Static, so only the first benchmark that reaches here writes the file, however many
    // benchmarks or repetitions run.
    static bool s_done = false;
    char const* path = std::getenv("PAINT_BENCH_DUMP");
    if (!path || s_done)
        return;
    s_done = true;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.getWidth() << ' ' << picture.getHeight() << "\n255\n";
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x) {
            std::uint32_t const p = picture.getPixel(x, y);
            // Bits 16 to 23, 8 to 15 and 0 to 7 are written in that order; bits 24 to 31 are
            // dropped.
            out << char((p >> 16) & 0xFF) << char((p >> 8) & 0xFF) << char(p & 0xFF);
        }
}

void paintWindow(benchmark::State& state, bool texts, bool pictures)
{
    useSheet(pictures);
    Window window(texts);
    if (!firstPaint(state, window, pictures))
        return;
    dump(window.canvas.getPicture());
    for (auto _ : state) {
        window.paintAll();
        benchmark::DoNotOptimize(window.canvas.getRawData());
    }
    // 38 children: title, about, card, six value and caption labels, device, icon, info, 20 lines,
    // four icons, action and quit; the root is not counted.
    state.counters["widgets"] = double(window.widgets.size());
}

void BM_FullPaint(benchmark::State& state)
{
    paintWindow(state, true, true);
}
void BM_FullPaint_NoText(benchmark::State& state)
{
    paintWindow(state, false, true);
}
void BM_FullPaint_NoPictures(benchmark::State& state)
{
    paintWindow(state, true, false);
}

// Each iteration flips between a point inside the action button and one outside it, so every move
// is an enter or a leave; update collects the region that changed and only that region is painted.
void BM_HoverRepaint(benchmark::State& state)
{
    useSheet(true);
    Window window(true);
    if (!firstPaint(state, window, true))
        return;
    GP::Rect const target = window.hoverTarget->getWindowRect();
    UIA::MouseEventData inside, outside;
    inside.position = target.topLeft() + GP::Point(10, 10);
    outside.position = GP::Point(300, 300);
    bool in = false;
    std::int64_t pixels = 0;
    for (auto _ : state) {
        in = !in;
        window.pane.onMouse(UIA::kEventMouseMove, in ? &inside : &outside);
        GP::Region region;
        window.pane.update(region);
        window.pane.paint(window.canvas, region, Pane::kPaintAll);
        // The extents' area counts the region's bounding box; kAvgIterations turns the sum into an
        // average per iteration.
        pixels += region.getExtents().width() * region.getExtents().height();
    }
    state.counters["logical_pixels"] = benchmark::Counter(double(pixels), benchmark::Counter::kAvgIterations);
}

// Same window, no painting: only each widget's drawing-cache reads run, so their cost can be set
// against FullPaint.
void BM_DrawingCacheReads(benchmark::State& state)
{
    useSheet(true);
    Window window(true);
    if (!firstPaint(state, window, true))
        return;
    StyleSheetManager& manager = *StyleSheetManager::get();
    for (auto _ : state) {
        for (auto const& widget : window.widgets) {
            DrawingCache const& cache = manager.getDrawingCache(*widget);
            for (unsigned role = 0; role < DrawingCache::eRoleCount; ++role)
                benchmark::DoNotOptimize(cache.getColor(DrawingCache::eRole(role)));
            benchmark::DoNotOptimize(cache.getPicture());
            benchmark::DoNotOptimize(cache.getDyeMaskPicture());
            benchmark::DoNotOptimize(cache.getFont());
            benchmark::DoNotOptimize(cache.getAnimationIndex());
            benchmark::DoNotOptimize(cache.getHorizontalAlignment());
            benchmark::DoNotOptimize(cache.getVerticalAlignment());
            benchmark::DoNotOptimize(cache.getTextDisplacement());
            benchmark::DoNotOptimize(cache.getPictureDisplacement());
            benchmark::DoNotOptimize(cache.getPictureIncludesMargin());
        }
    }
}

BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaint_NoText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaint_NoPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawingCacheReads)->Unit(benchmark::kMicrosecond);

} // namespace

// unique_path fills the % signs with random hex digits, giving a fresh folder per run; the main
// bundle is pointed at it before the libraries start, so picture lookups resolve there.
int main(int argc, char** argv)
{
    boost::filesystem::path const bundle =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("paint-bench-%%%%-%%%%");
    boost::filesystem::create_directories(bundle / "skin" / "pictures");
    writeSkin(bundle / "skin" / "pictures");
    GP::Bundle::overrideMain(bundle);
    UIA::Lib::init();
    BWL::Lib::init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Libraries stop in reverse start order; only then is the override cleared and the folder
    // removed.
    BWL::Lib::deInit();
    UIA::Lib::deInit();
    GP::Bundle::overrideMain(std::nullopt);
    boost::filesystem::remove_all(bundle);
    return 0;
}
