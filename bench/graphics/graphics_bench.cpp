// The picture arithmetic against cairo (pixman underneath), side by side in one
// run, on the window canvas of the updater at backing scale 2 (627 x 335
// logical pixels, 1254 x 670 device pixels):
//   fill        an opaque background and 20 translucent 300 x 200 rectangles
//   copy_over   a 300 x 200 picture with per-pixel alpha composited 20 times
//               (CopySource: source over destination)
//   blend       the same with BlendUsingAlpha
//   nine_slice  a 48 x 48 picture with 12-pixel margins stretched to 1200 x 600
//   text        one line of 47 characters in DejaVu Sans at 24 pixels
//   frame       clear, nine-slice background, panels, 6 lines of text: a whole
//               frame of the wizard at scale 2 (the master timer ticks every 40 ms)
// After the runs a table prints our time over cairo's (below 1: we are faster).
// Run: <build>/bin/bench_graphics

#include "UIA/Font.h"
#include "UIA/Picture.h"

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace BV;
using Copy = UIA::PictureCombinerFunctors::CopySource;
using Blend = UIA::PictureCombinerFunctors::BlendUsingAlpha;

constexpr int kWidth = 1254;
constexpr int kHeight = 670;
constexpr char kText[] = "Quillon Deckmate Q7: firmware 1.2.0 is available";

// ---- the same pixels for both ----

std::uint32_t sourcePixel(int x, int y, int w)
{
    // Shared by both sides so they composite the same content: alpha rises with x from 40, so for
    // w = 300 the last column, x = 299, gets 40 + 64285 / 300 = 254.
    const std::uint32_t a = std::uint32_t(40 + 215 * x / w);
    return (a << 24) | (std::uint32_t(x * 7 & 255) << 16) | (std::uint32_t(y * 3 & 255) << 8) | 0x40;
}

UIA::Picture makeSource(int w, int h)
{
    UIA::Picture p;
    p.setSize(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Stored as sourcePixel returns them, without the premultiplying the cairo copy
            // applies.
            p.getRow(y)[x] = sourcePixel(x, y, w);
        }
    }
    p.setAlphaChannel(true);
    return p;
}

cairo_surface_t* makeCairoSource(int w, int h)
{
    // cairo's ARGB32 holds colour premultiplied by alpha, so each channel becomes (c * a + 127) /
    // 255, rounded to nearest: 64 at alpha 40 gives 2687 / 255 = 10. Rows go through the stride,
    // which may exceed 4 * w.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = sourcePixel(x, y, w);
            const std::uint32_t a = p >> 24;
            auto pre = [&](int shift) { return (((p >> shift) & 255) * a + 127) / 255; };
            row[x] = (a << 24) | (pre(16) << 16) | (pre(8) << 8) | pre(0);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Twenty placements used by both sides; the moduli keep each 300 x 200 rectangle inside the
// canvas: i = 5 gives x = 985 % 954 = 31 and y = 655 % 470 = 185.
struct Rects
{
    int x[20], y[20];
    Rects()
    {
        for (int i = 0; i < 20; ++i) {
            x[i] = (i * 197) % (kWidth - 300);
            y[i] = (i * 131) % (kHeight - 200);
        }
    }
};
const Rects kRects;

// ---- ours ----

struct Ours
{
    UIA::Picture canvas;
    UIA::Picture source = makeSource(300, 200);
    UIA::Picture frame = makeSource(48, 48);
    UIA::Font font{UIA::Font::CreateData{"", 1, 12, 0, nullptr}};

    Ours()
    {
        canvas.setSize(kWidth, kHeight);
        canvas.clear(0xFF808080);
        // The frame becomes resizable both ways with 12 fixed pixels on every side, the nine-slice
        // that nineSlice stretches.
        frame.setVertResizable(true);
        frame.setHorzResizable(true);
        frame.setFixedTop(12);
        frame.setFixedBottom(12);
        frame.setFixedLeft(12);
        frame.setFixedRight(12);
        frame.initEmptyAreaFlags();
        font.setBackingScaleFactor(2.0f);
    }
    void fill()
    {
        // The opaque background is refilled each iteration, so the translucent rectangles blend
        // over the same pixels rather than over the previous iteration's.
        canvas.fillArea(0, 0, kWidth, kHeight, 0xFF808080);
        for (int i = 0; i < 20; ++i) {
            canvas.fillArea(kRects.x[i], kRects.y[i], 300, 200, 0x80336699);
        }
    }
    template<class F>
    void composite()
    {
        for (int i = 0; i < 20; ++i) {
            canvas.putPicture<F>(kRects.x[i], kRects.y[i], source, 0);
        }
    }
    void nineSlice() { canvas.putStretched<Copy>({20, 30, 1220, 630}, frame, 0); }
    void text(int y = 300)
    {
        font.renderTextMultiline(canvas, {20, y, 1230, y + 40}, kText, 0xFF202020,
                                 UIA::Font::kAlignLeft | UIA::Font::kAlignTop, 0);
    }
    void wholeFrame()
    {
        canvas.setAreaColor({0, 0, kWidth, kHeight}, 0);
        nineSlice();
        canvas.fillArea(40, 500, 300, 80, 0xFF3366CC);
        canvas.fillArea(900, 500, 300, 80, 0xE0336699);
        for (int line = 0; line < 6; ++line) {
            text(80 + 60 * line);
        }
    }
};

// ---- cairo ----

struct Cairo
{
    // Members initialise in declaration order, so canvas exists before cr is created on it.
    cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(canvas);
    cairo_surface_t* source = makeCairoSource(300, 200);
    cairo_surface_t* frame = makeCairoSource(48, 48);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* fontFace = nullptr;

    Cairo()
    {
        FT_Init_FreeType(&library);
        FT_New_Face(library, QDQ7_BENCH_FONT, 0, &face);
        fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
        cairo_set_font_face(cr, fontFace);
        cairo_set_font_size(cr, 24);
    }
    // cr goes first, as it holds the font face; the cairo font face goes before the FreeType face
    // it wraps, and the face before its library.
    ~Cairo()
    {
        cairo_destroy(cr);
        cairo_font_face_destroy(fontFace);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        cairo_surface_destroy(canvas);
        cairo_surface_destroy(source);
        cairo_surface_destroy(frame);
    }
    void fill()
    {
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_paint(cr);
        // The components are the bytes of the 0x80336699 Ours::fill uses, divided by 255; one
        // source serves all 20 rectangles.
        cairo_set_source_rgba(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0x80 / 255.0);
        for (int i = 0; i < 20; ++i) {
            cairo_rectangle(cr, kRects.x[i], kRects.y[i], 300, 200);
            cairo_fill(cr);
        }
    }
    // Serves both copy_over and blend with cairo's default OVER operator; the surface is offset so
    // its pixel (0, 0) lands at x, y, and the rectangle limits the fill to the picture.
    void composite()
    {
        for (int i = 0; i < 20; ++i) {
            cairo_set_source_surface(cr, source, kRects.x[i], kRects.y[i]);
            cairo_rectangle(cr, kRects.x[i], kRects.y[i], 300, 200);
            cairo_fill(cr);
        }
    }
    // One area of the nine-slice: the source rectangle repeated over the
    // destination rectangle.
    void patch(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh)
    {
        cairo_surface_t* sub = cairo_surface_create_for_rectangle(frame, sx, sy, sw, sh);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(sub);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        // Translating by -dx, -dy makes the destination's top-left match the sub-surface's origin,
        // where REPEAT tiling starts.
        cairo_matrix_init_translate(&m, -dx, -dy);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_set_source(cr, pattern);
        cairo_rectangle(cr, dx, dy, dw, dh);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(sub);
    }
    void nineSlice()
    {
        // m = 12 and c = 24 split the 48-pixel frame at 0, 12 and 36. Destination columns run
        // 20–32, 32–1208 and 1208–1220, rows 30–42, 42–618 and 618–630; the frame is square, so xs
        // and ws also give source rows.
        const int l = 20, t = 30, r = 1220, b = 630, m = 12, c = 24;
        const int xs[3] = {0, m, m + c}, ws[3] = {m, c, m};
        const int dxs[3] = {l, l + m, r - m}, dws[3] = {m, r - l - 2 * m, m};
        const int dys[3] = {t, t + m, b - m}, dhs[3] = {m, b - t - 2 * m, m};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                patch(xs[col], xs[row], ws[col], ws[row], dxs[col], dys[row], dws[col], dhs[row]);
            }
        }
    }
    void text(int y = 300)
    {
        cairo_set_source_rgb(cr, 0x20 / 255.0, 0x20 / 255.0, 0x20 / 255.0);
        // move_to sets the baseline 30 pixels below y, inside the 40-pixel box Ours::text fills
        // from its top.
        cairo_move_to(cr, 20, y + 30);
        cairo_show_text(cr, kText);
    }
    void wholeFrame()
    {
        // CLEAR is set inside save/restore, so the operator returns to OVER for the drawing that
        // follows.
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        nineSlice();
        cairo_set_source_rgb(cr, 0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0);
        cairo_rectangle(cr, 40, 500, 300, 80);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0xE0 / 255.0);
        cairo_rectangle(cr, 900, 500, 300, 80);
        cairo_fill(cr);
        for (int line = 0; line < 6; ++line) {
            text(80 + 60 * line);
        }
    }
};

// Each side is built on its first call and shared by all its benchmarks, so a workload starts from
// the canvas the previous one left.
Ours& ours()
{
    static Ours o;
    return o;
}
Cairo& cairo()
{
    static Cairo c;
    return c;
}

// Two benchmarks per workload, registered as name/ours and name/cairo, the names printRatios looks
// up; the ours loop hands the pixels to DoNotOptimize, the cairo loop flushes the surface each
// iteration.
#define SIDE_BY_SIDE(name, oursCall, cairoCall)                                                              \
    void name##_ours(benchmark::State& state)                                                                \
    {                                                                                                        \
        for (auto _ : state) {                                                                               \
            ours().oursCall;                                                                                 \
            benchmark::DoNotOptimize(ours().canvas.getPixels());                                             \
        }                                                                                                    \
    }                                                                                                        \
    void name##_cairo(benchmark::State& state)                                                               \
    {                                                                                                        \
        for (auto _ : state) {                                                                               \
            cairo().cairoCall;                                                                               \
            cairo_surface_flush(cairo().canvas);                                                             \
        }                                                                                                    \
    }                                                                                                        \
    BENCHMARK(name##_ours)->Name(#name "/ours")->Unit(benchmark::kMicrosecond);                              \
    BENCHMARK(name##_cairo)->Name(#name "/cairo")->Unit(benchmark::kMicrosecond);

SIDE_BY_SIDE(fill, fill(), fill())
SIDE_BY_SIDE(copy_over, composite<Copy>(), composite())
SIDE_BY_SIDE(blend, composite<Blend>(), composite())
SIDE_BY_SIDE(nine_slice, nineSlice(), nineSlice())
SIDE_BY_SIDE(text, text(), text())
SIDE_BY_SIDE(frame, wholeFrame(), wholeFrame())

// Keeps each run's time per iteration (microseconds) for the ratio table: the
// median when repetitions are asked for.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        for (Run const& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // A later entry under the same name replaces an earlier one.
            if ((run.run_type == Run::RT_Iteration && run.iterations > 0) || median) {
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const
    {
        std::printf("\n%-12s %12s %12s %10s\n", "workload", "ours (us)", "cairo (us)", "ours/cairo");
        for (const char* name : {"fill", "copy_over", "blend", "nine_slice", "text", "frame"}) {
            auto o = m_times.find(std::string(name) + "/ours");
            auto c = m_times.find(std::string(name) + "/cairo");
            if (o != m_times.end() && c != m_times.end()) {
                std::printf("%-12s %12.1f %12.1f %10.2f\n", name, o->second, c->second,
                            o->second / c->second);
            }
        }
        // Times are microseconds: dividing by 1000 gives milliseconds and by 400 the percentage of
        // 40,000; 2000 prints 2.00 ms and 5.0 %.
        if (auto f = m_times.find("frame/ours"); f != m_times.end()) {
            std::printf("\na whole frame at scale 2: %.2f ms of the 40 ms tick (%.1f %%)\n", f->second / 1000,
                        f->second / 400);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Unknown arguments end the program with 1 before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    // The reporter keeps the times printRatios needs, so it prints before Shutdown.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
