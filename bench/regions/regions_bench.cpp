// GP::Region against pixman's 32-bit regions, side by side in one run.
//
// Workloads of widget painting in a 1280 x 800 window:
//   addFast_small    many small invalid rectangles (10 to 60 px) added one by one
//   addFast_large    a few large rectangles (200 to 900 px)
//   union            union of two regions of many small rectangles
//   intersect        intersection of the same two regions
//   clip_iterate     the clip rectangles of a many-rectangle region within a
//                    widget's bounds (GP: const_intersector; pixman:
//                    intersect_rect and walking its rectangles)
// After the runs a table prints GP time / pixman time for each workload
// (below 1 means GP is faster).
#include "../common/TimeKeepingReporter.h"
#include "GP/Region.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <pixman.h>
#include <random>
#include <string>
#include <vector>

namespace {

using BV::GP::Point;
using BV::GP::Rect;
using BV::GP::Region;

// Builds count rectangles at random positions whose width and height are drawn separately from
// minSize to maxSize. The origin is drawn only up to 1280 - maxSize and 800 - maxSize, so every
// rectangle ends inside the 1280 x 800 window. For the small set, x is at most 1220 and the side
// at most 60, so the right edge is at most 1280.
std::vector<Rect> makeRects(unsigned seed, int count, int minSize, int maxSize)
{
    // A fixed seed gives the same rectangles on every run, and GP and pixman are fed the same
    // rectangles.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> size(minSize, maxSize);
    std::uniform_int_distribution<int> x(0, 1280 - maxSize);
    std::uniform_int_distribution<int> y(0, 800 - maxSize);
    std::vector<Rect> rects;
    for (int i = 0; i < count; ++i) {
        int const l = x(rng);
        int const t = y(rng);
        // Rect takes two corners here, the same order as the pixman boxes (x1, y1, x2, y2) below.
        rects.emplace_back(l, t, l + size(rng), t + size(rng));
    }
    return rects;
}

std::vector<Rect> const& smallRects()
{
    // The static local is built once, on first use, so generating the rectangles is never timed
    // inside a benchmark loop.
    static auto const r = makeRects(1, 150, 10, 60);
    return r;
}
std::vector<Rect> const& smallRectsB()
{
    // Seed 2 differs from smallRects, so the two operands of union and intersect overlap only in
    // part.
    static auto const r = makeRects(2, 150, 10, 60);
    return r;
}
std::vector<Rect> const& largeRects()
{
    static auto const r = makeRects(3, 6, 200, 700);
    return r;
}
std::vector<Rect> const& widgetQueries()
{
    static auto const r = makeRects(4, 64, 40, 300);
    return r;
}

Region gpRegion(std::vector<Rect> const& rects)
{
    Region r;
    for (Rect const& rect : rects)
        r.addFast(rect);
    return r;
}

// The region must be uninitialised on entry, and the caller must release it with
// pixman_region32_fini. pixman takes a width and height rather than a second corner, hence the
// conversions.
void pixRegion(pixman_region32_t* r, std::vector<Rect> const& rects)
{
    pixman_region32_init(r);
    for (Rect const& rect : rects)
        pixman_region32_union_rect(r, r, rect.left, rect.top, static_cast<unsigned>(rect.width()),
                                   static_cast<unsigned>(rect.height()));
}

void addFastGP(benchmark::State& state, std::vector<Rect> const& rects)
{
    for (auto _ : state) {
        // A new region in every pass makes each pass start empty, and its destruction is timed as
        // well.
        Region r;
        for (Rect const& rect : rects)
            r.addFast(rect);
        // Using the item count keeps the compiler from dropping the additions.
        benchmark::DoNotOptimize(r.getItemCount());
    }
}

void addFastPixman(benchmark::State& state, std::vector<Rect> const& rects)
{
    for (auto _ : state) {
        pixman_region32_t r;
        pixRegion(&r, rects);
        benchmark::DoNotOptimize(pixman_region32_n_rects(&r));
        // Without fini every pass would leak the rectangles pixman allocated.
        pixman_region32_fini(&r);
    }
}

void BM_addFast_small_GP(benchmark::State& s)
{
    addFastGP(s, smallRects());
}
void BM_addFast_small_pixman(benchmark::State& s)
{
    addFastPixman(s, smallRects());
}
void BM_addFast_large_GP(benchmark::State& s)
{
    addFastGP(s, largeRects());
}
void BM_addFast_large_pixman(benchmark::State& s)
{
    addFastPixman(s, largeRects());
}

template<bool kUnion>
void opGP(benchmark::State& state)
{
    // The operands are built before the loop, so only the operation itself is timed.
    Region const a = gpRegion(smallRects());
    Region const b = gpRegion(smallRectsB());
    // result lives across passes, as in the pixman version.
    Region result;
    for (auto _ : state) {
        if (kUnion)
            Region::add(result, a, b);
        else
            Region::intersect(result, a, b);
        benchmark::DoNotOptimize(result.getItemCount());
    }
}

template<bool kUnion>
void opPixman(benchmark::State& state)
{
    pixman_region32_t a, b, result;
    pixRegion(&a, smallRects());
    pixRegion(&b, smallRectsB());
    pixman_region32_init(&result);
    for (auto _ : state) {
        if (kUnion)
            pixman_region32_union(&result, &a, &b);
        else
            pixman_region32_intersect(&result, &a, &b);
        benchmark::DoNotOptimize(pixman_region32_n_rects(&result));
    }
    pixman_region32_fini(&a);
    pixman_region32_fini(&b);
    // All three regions were initialised above and must each be released once.
    pixman_region32_fini(&result);
}

void BM_union_GP(benchmark::State& s)
{
    opGP<true>(s);
}
void BM_union_pixman(benchmark::State& s)
{
    opPixman<true>(s);
}
void BM_intersect_GP(benchmark::State& s)
{
    opGP<false>(s);
}
void BM_intersect_pixman(benchmark::State& s)
{
    opPixman<false>(s);
}

void BM_clip_iterate_GP(benchmark::State& state)
{
    Region const region = gpRegion(smallRects());
    for (auto _ : state) {
        std::int64_t area = 0;
        for (Rect const& q : widgetQueries()) {
            // The third argument, the query's top-left corner, is the origin the intersector is
            // given for each clipped rectangle. The area sum only keeps the loop's work from being
            // dropped.
            for (Region::const_intersector it(region, q, q.topLeft()); !it.done(); it.next())
                area += std::int64_t(it.rect().width()) * it.rect().height();
        }
        benchmark::DoNotOptimize(area);
    }
}

void BM_clip_iterate_pixman(benchmark::State& state)
{
    pixman_region32_t region, clip;
    pixRegion(&region, smallRects());
    pixman_region32_init(&clip);
    for (auto _ : state) {
        std::int64_t area = 0;
        for (Rect const& q : widgetQueries()) {
            // pixman_region32_intersect_rect replaces clip with region cut to q, so one clip
            // region serves all 64 queries.
            pixman_region32_intersect_rect(&clip, &region, q.left, q.top, static_cast<unsigned>(q.width()),
                                           static_cast<unsigned>(q.height()));
            int n = 0;
            // boxes points into clip and stays valid only until clip is next changed, so it is
            // read before the next query.
            pixman_box32_t const* boxes = pixman_region32_rectangles(&clip, &n);
            for (int i = 0; i < n; ++i) {
                Rect const r =
                    Rect(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2).offsetBy(-q.left, -q.top);
                area += std::int64_t(r.width()) * r.height();
            }
        }
        benchmark::DoNotOptimize(area);
    }
    pixman_region32_fini(&region);
    pixman_region32_fini(&clip);
}

BENCHMARK(BM_addFast_small_GP);
BENCHMARK(BM_addFast_small_pixman);
BENCHMARK(BM_addFast_large_GP);
BENCHMARK(BM_addFast_large_pixman);
BENCHMARK(BM_union_GP);
BENCHMARK(BM_union_pixman);
BENCHMARK(BM_intersect_GP);
BENCHMARK(BM_intersect_pixman);
BENCHMARK(BM_clip_iterate_GP);
BENCHMARK(BM_clip_iterate_pixman);

// Prints the ratio table from the kept times.
void printRatios(BV::bench::TimeKeepingReporter const& reporter)
{
    std::printf("\n%-16s %14s %14s %8s\n", "workload", "GP", "pixman", "GP/pix");
    for (char const* w : {"addFast_small", "addFast_large", "union", "intersect", "clip_iterate"}) {
        // The looked-up names match the registered ones: "addFast_small" gives
        // "BM_addFast_small_GP".
        double const gp = reporter.timeOf(std::string("BM_") + w + "_GP");
        double const px = reporter.timeOf(std::string("BM_") + w + "_pixman");
        // A workload is skipped when its GP time is negative or its pixman time is not positive,
        // which also keeps gp / px from dividing by zero.
        if (gp < 0 || px <= 0)
            continue;
        std::printf("%-16s %11.0f ns %11.0f ns %8.2f\n", w, gp, px, gp / px);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Region::init comes before any Region is built, including the static sets and the block
    // below. Region::deInit comes only after every benchmark has finished.
    Region::init();
    benchmark::Initialize(&argc, argv);
    {
        // The block ends a's life before the benchmarks run and well before Region::deInit.
        Region const a = gpRegion(smallRects());
        std::printf("small-rectangle region: %u items; large: %u items\n", a.getItemCount(),
                    gpRegion(largeRects()).getItemCount());
    }
    BV::bench::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    Region::deInit();
    return 0;
}
