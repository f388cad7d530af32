/*
 * Checks a banded rectangle region against fixed cases and against pixman's 32-bit regions.
 * PixRegion builds a pixman region from the same rectangles. expectBanded walks our item list to
 * check the band rules, and expectSameCoverage compares pixels after pixman has normalised both
 * sides. The RegionTest fixture starts the region item heap and records its outstanding block
 * count. TearDown requires that count to return to the recorded value, so every fixture test also
 * checks for leaks. RegionPool tests exercise the block allocator directly. The parameterised
 * random workloads compare union, intersection, testRect and clip iteration with pixman on
 * identical inputs.
 */
#include "GP/Region.h"

#include <gtest/gtest.h>
#include <pixman.h>
#include <random>
#include <utility>
#include <vector>

namespace {

using BV::GP::Point;
using BV::GP::Rect;
using BV::GP::Region;

// A pixman region of the same rectangles, validated into its banded form.
class PixRegion
{
public:
    PixRegion() { pixman_region32_init(&m_r); }
    // left/top become x1/y1 and right/bottom become x2/y2. pixman_region32_init_rects builds the
    // banded form from boxes in any order, so it can be compared with ours however the rectangles
    // were added.
    explicit PixRegion(std::vector<Rect> const& rects)
    {
        std::vector<pixman_box32_t> boxes;
        for (Rect const& r : rects)
            boxes.push_back({r.left, r.top, r.right, r.bottom});
        pixman_region32_init_rects(&m_r, boxes.data(), static_cast<int>(boxes.size()));
    }
    ~PixRegion() { pixman_region32_fini(&m_r); }
    // The pixman region owns storage that fini frees; a member-wise copy would free it twice.
    PixRegion(PixRegion const&) = delete;
    PixRegion& operator=(PixRegion const&) = delete;
    pixman_region32_t* get() { return &m_r; }
    // Returns pixman's rectangles in its band order, top to bottom and left to right inside a
    // band, which is the order getRects results are compared in.
    std::vector<Rect> rects()
    {
        int n = 0;
        pixman_box32_t const* b = pixman_region32_rectangles(&m_r, &n);
        std::vector<Rect> out;
        for (int i = 0; i < n; ++i)
            out.emplace_back(b[i].x1, b[i].y1, b[i].x2, b[i].y2);
        return out;
    }

private:
    pixman_region32_t m_r;
};

// Invariants 1-3 of the banded form, and extents equal to the bounding box.
void expectBanded(Region const& r)
{
    // An empty region must have the empty Rect as extents and no items.
    if (r.isEmpty()) {
        EXPECT_EQ(r.getExtents(), Rect());
        EXPECT_EQ(r.getItemCount(), 0u);
        return;
    }
    Rect box;
    std::uint32_t count = 0;
    Region::Item const* prev = nullptr;
    // Every item must be non-empty and link back to its predecessor. Items sharing a top form a
    // band, so they need the same bottom and a gap between spans, because touching spans should
    // have merged. A new band must start at or below the previous bottom. For example, {0,0,10,5}
    // followed by {0,5,20,10} passes, since 5 <= 5.
    for (Region::Item const* p = r.getFirstItem(); p; prev = p, p = p->m_pNext) {
        ++count;
        Rect const& c = p->m_data;
        ASSERT_FALSE(c.isEmpty());
        box = box.boundingUnion(c);
        ASSERT_EQ(p->m_pPrev, prev);
        if (!prev)
            continue;
        Rect const& q = prev->m_data;
        if (q.top == c.top) {
            ASSERT_EQ(q.bottom, c.bottom) << "band with two bottoms";
            ASSERT_LT(q.right, c.left) << "spans overlap or touch";
        } else {
            ASSERT_LE(q.bottom, c.top) << "bands overlap";
        }
    }
    EXPECT_EQ(count, r.getItemCount());
    // A region holding one rectangle can have no items, and then the walk built no box to compare.
    if (r.getItemCount() > 0) {
        EXPECT_EQ(box, r.getExtents());
    }
}

// Same pixels: both normalised by pixman.
void expectSameCoverage(Region const& ours, PixRegion& theirs)
{
    // Our rectangles also go through pixman, so regions covering the same pixels with a different
    // split still compare equal.
    PixRegion normalised(ours.getRects());
    EXPECT_TRUE(pixman_region32_equal(normalised.get(), theirs.get()));
}

// Positions run from -range/8 to range, so some rectangles cross zero; with range 40 that is
// -5..40. Sizes start at 0, so empty rectangles occur and must be ignored.
Rect randomRect(std::mt19937& rng, int range, int maxSize)
{
    std::uniform_int_distribution<int> pos(-range / 8, range);
    std::uniform_int_distribution<int> size(0, maxSize);
    int const x = pos(rng);
    int const y = pos(rng);
    return {x, y, x + size(rng), y + size(rng)};
}

class RegionTest : public testing::Test
{
protected:
    // The baseline is taken after init, because the heap may already have blocks handed out when
    // the test starts.
    void SetUp() override
    {
        Region::init();
        m_baseline = Region::s_heap.outstanding();
    }
    void TearDown() override
    {
        EXPECT_EQ(Region::s_heap.outstanding(), m_baseline) << "items leaked";
        Region::deInit();
    }
    std::size_t m_baseline = 0;
};

// Builds a region by addFast in the order given. Several tests list rectangles out of order on
// purpose, so that addFast has to insert and merge.
Region banded(std::initializer_list<Rect> rects)
{
    Region r;
    for (Rect const& rect : rects)
        r.addFast(rect);
    return r;
}

TEST_F(RegionTest, UnionEdgeCases)
{
    Region const a = banded({{0, 0, 10, 10}, {20, 5, 30, 15}});
    Region r;
    // A union with itself, or with an empty region on either side, gives back a's rectangles
    // unchanged.
    Region::add(r, a, a);
    EXPECT_EQ(r.getRects(), a.getRects());
    Region::add(r, a, Region());
    EXPECT_EQ(r.getRects(), a.getRects());
    Region::add(r, Region(), a);
    EXPECT_EQ(r.getRects(), a.getRects());

    // Side by side in the same rows: one rectangle.
    Region::add(r, Region(Rect(0, 0, 10, 10)), Region(Rect(10, 0, 20, 10)));
    EXPECT_EQ(r.getRects(), std::vector<Rect>{Rect(0, 0, 20, 10)});
    EXPECT_TRUE(r.isSimple());
    // Stacked with equal left and right: one rectangle.
    Region::add(r, Region(Rect(0, 0, 10, 10)), Region(Rect(0, 10, 10, 25)));
    EXPECT_EQ(r.getRects(), std::vector<Rect>{Rect(0, 0, 10, 25)});
    // A simple region containing the other is copied.
    Region::add(r, Region(Rect(0, 0, 100, 100)), a);
    EXPECT_EQ(r.getRects(), std::vector<Rect>{Rect(0, 0, 100, 100)});
    EXPECT_EQ(r.getItemCount(), 0u);
}

TEST_F(RegionTest, IntersectionEdgeCases)
{
    Region r;
    // Rectangles touching along an edge share no pixel.
    Region::intersect(r, Region(Rect(0, 0, 10, 10)), Region(Rect(10, 0, 20, 10)));
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.getExtents(), Rect());
    Region::intersect(r, Region(Rect(0, 0, 10, 10)), Region(Rect(5, 5, 20, 20)));
    EXPECT_EQ(r.getRects(), std::vector<Rect>{Rect(5, 5, 10, 10)});
    // Two overlapping simple rectangles intersect into a simple region with no items.
    EXPECT_EQ(r.getItemCount(), 0u);

    Region a = banded({{0, 0, 10, 10}, {20, 0, 30, 10}});
    a.intersect(Rect(5, 2, 25, 4));
    EXPECT_EQ(a.getRects(), (std::vector<Rect>{{5, 2, 10, 4}, {20, 2, 25, 4}}));
    // An empty rectangle empties the region and resets its extents to the empty Rect.
    a.intersect(Rect());
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.getExtents(), Rect());
}

TEST_F(RegionTest, TestRectEdgeCases)
{
    Region const simple(Rect(0, 0, 10, 10));
    // Return codes: 0 when the rectangle lies wholly inside, 1 when no pixel is shared (also for
    // an empty query or an empty region), and 2 when it lies partly inside.
    EXPECT_EQ(simple.testRect(Rect(10, 0, 20, 10)), 1); // shares only an edge
    EXPECT_EQ(simple.testRect(Rect(2, 2, 8, 8)), 0);
    EXPECT_EQ(simple.testRect(Rect(5, 5, 15, 8)), 2);
    EXPECT_EQ(simple.testRect(Rect()), 1);
    EXPECT_EQ(Region().testRect(Rect(0, 0, 1, 1)), 1);
    // Inside a region of two touching bands.
    Region const twoBands = banded({{0, 0, 10, 5}, {0, 5, 20, 10}});
    EXPECT_EQ(twoBands.getItemCount(), 2u);
    EXPECT_EQ(twoBands.testRect(Rect(2, 2, 8, 8)), 0);
    // The upper band spans only x 0..10, so columns 10..12 in rows 2..5 lie outside, giving 2.
    EXPECT_EQ(twoBands.testRect(Rect(2, 2, 12, 8)), 2);
    // This rectangle lies in the upper band's rows, wholly to the right of its span, so no pixel
    // is shared.
    EXPECT_EQ(twoBands.testRect(Rect(10, 0, 20, 5)), 1);
    EXPECT_TRUE(twoBands.contains(Point(15, 7)));
    EXPECT_FALSE(twoBands.contains(Point(15, 3)));
}

TEST_F(RegionTest, AddFastEdgeCases)
{
    Region r(Rect(0, 0, 50, 50));
    r.addFast(Rect(10, 10, 20, 20)); // inside a simple region
    EXPECT_EQ(r.getRects(), std::vector<Rect>{Rect(0, 0, 50, 50)});
    EXPECT_EQ(r.getItemCount(), 0u);
    r.addFast(Rect(-5, -5, 60, 60)); // contains it
    EXPECT_EQ(r.getRects(), std::vector<Rect>{Rect(-5, -5, 60, 60)});
    EXPECT_EQ(r.getItemCount(), 0u);

    // A rectangle spanning the gap between two bands creates a band for the gap.
    Region gap = banded({{0, 0, 10, 10}, {0, 20, 10, 30}});
    gap.addFast(Rect(20, 5, 30, 25));
    // Band by band: rows 0..5 hold [0,10]; 5..10 hold [0,10] and [20,30]; the gap 10..20 holds
    // only [20,30]; 20..25 hold both again; 25..30 hold [0,10].
    EXPECT_EQ(gap.getRects(), (std::vector<Rect>{{0, 0, 10, 5},
                                                 {0, 5, 10, 10},
                                                 {20, 5, 30, 10},
                                                 {20, 10, 30, 20},
                                                 {0, 20, 10, 25},
                                                 {20, 20, 30, 25},
                                                 {0, 25, 10, 30}}));
    expectBanded(gap);

    // Stacking equal spans stretches one band.
    Region column = banded({{0, 10, 10, 20}, {0, 0, 10, 10}, {0, 20, 10, 30}});
    EXPECT_EQ(column.getRects(), std::vector<Rect>{Rect(0, 0, 10, 30)});
    // Filling the hole between two single bands joins them.
    Region joined = banded({{0, 0, 10, 10}, {0, 20, 10, 30}, {0, 10, 10, 20}});
    EXPECT_EQ(joined.getRects(), std::vector<Rect>{Rect(0, 0, 10, 30)});
    // Touching spans in a band join.
    Region row = banded({{0, 0, 10, 10}, {20, 0, 30, 10}, {10, 0, 20, 10}});
    EXPECT_EQ(row.getRects(), std::vector<Rect>{Rect(0, 0, 30, 10)});
    r.addFast(Rect(3, 3, 3, 9)); // empty
    EXPECT_EQ(r.getRects(), std::vector<Rect>{Rect(-5, -5, 60, 60)});
}

TEST_F(RegionTest, MoveCopyAndTakeOver)
{
    Region empty;
    // Moving an empty region leaves its extents at the empty Rect instead of shifting them.
    empty.moveBy(5, 7);
    EXPECT_EQ(empty.getExtents(), Rect());

    Region a = banded({{0, 0, 10, 10}, {20, 0, 30, 10}});
    a.moveBy(1, -1);
    EXPECT_EQ(a.getRects(), (std::vector<Rect>{{1, -1, 11, 9}, {21, -1, 31, 9}}));
    EXPECT_EQ(a.getExtents(), Rect(1, -1, 31, 9));

    // A one-item region copies into an item-less simple region.
    Region oneItem = banded({{0, 0, 10, 10}, {10, 0, 20, 10}});
    Region oneItemCopy;
    // a now spans x 1..11 and 21..31 in rows -1..9. Only (2,0,5,5) survives, so oneItem, written
    // over its two old items, ends with one item that is also simple.
    Region::intersect(oneItem, a, Region(Rect(2, 0, 5, 5)));
    EXPECT_EQ(oneItem.getItemCount(), 1u);
    EXPECT_TRUE(oneItem.isSimple());
    oneItem.copyTo(oneItemCopy);
    EXPECT_EQ(oneItemCopy.getItemCount(), 0u);
    EXPECT_EQ(oneItemCopy.getExtents(), oneItem.getExtents());

    // copyTo reuses and trims the target's items.
    Region big = banded({{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}, {6, 0, 7, 1}});
    // big has four items. copyTo keeps big's first item block, overwrites it and trims the list to
    // a's two.
    Region::Item const* firstItem = big.getFirstItem();
    a.copyTo(big);
    EXPECT_EQ(big.getFirstItem(), firstItem);
    EXPECT_EQ(big.getRects(), a.getRects());
    EXPECT_EQ(big.getItemCount(), 2u);

    Region taken;
    // expropriate takes over a's items and leaves a empty with the empty Rect as extents; the move
    // constructor below does the same.
    taken.expropriate(a);
    EXPECT_EQ(taken.getRects(), big.getRects());
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.getExtents(), Rect());
    Region moved(std::move(taken));
    EXPECT_EQ(moved, big);
    EXPECT_TRUE(taken.isEmpty());
}

// A released region's blocks are handed out again in the order its items had,
// so that a region rebuilt after another was cleared has its items in the
// same memory order (walks along lists laid out in order are fast).
TEST_F(RegionTest, ReleasedItemsAreReusedInListOrder)
{
    // Five items are used so that a reused sequence of addresses is clearly visible.
    Region const source = banded({{0, 0, 1, 1}, {2, 0, 3, 1}, {4, 0, 5, 1}, {6, 0, 7, 1}, {8, 0, 9, 1}});
    auto addresses = [](Region const& r) {
        std::vector<Region::Item const*> items;
        for (Region::Item const* p = r.getFirstItem(); p; p = p->m_pNext)
            items.push_back(p);
        return items;
    };
    Region first;
    source.copyTo(first);
    std::vector<Region::Item const*> const before = addresses(first);
    ASSERT_EQ(before.size(), 5u);
    // clear hands the five blocks back to the heap, and the next copy is expected to get them back
    // in the same order.
    first.clear();
    Region second;
    source.copyTo(second);
    EXPECT_EQ(addresses(second), before);
}

TEST_F(RegionTest, IntersectorEdgeCases)
{
    Region::const_intersector none(Region(), Rect(0, 0, 100, 100));
    EXPECT_TRUE(none.done());
    EXPECT_EQ(none.state(), 2);

    Region const simple(Rect(10, 10, 50, 50));
    // The origin point is subtracted from each result: the overlap (10,10,20,50) moved by (-5,-5)
    // gives (5,5,15,45).
    Region::const_intersector one(simple, Rect(0, 0, 20, 100), Point(5, 5));
    ASSERT_FALSE(one.done());
    EXPECT_EQ(one.rect(), Rect(5, 5, 15, 45));
    one.next();
    EXPECT_TRUE(one.done());

    // The query only touches the region's corner, so it shares no pixel and the intersector is
    // done at once.
    Region::const_intersector outside(simple, Rect(50, 0, 60, 10));
    EXPECT_TRUE(outside.done());
}

TEST(RegionPool, GrowsByDoublingPacketsUpToTheLimit)
{
    // The first packet holds 4 blocks and each later one doubles, capped at 10. The 23 allocations
    // below need packets of 4, 8, 10 (16 capped) and 10, for a capacity of 32.
    BV::GP::DETAIL::RegularAllocatorBase pool(24, 4, 10);
    pool.setup();
    EXPECT_EQ(pool.capacity(), 4u);
    std::vector<void*> blocks;
    for (int i = 0; i < 4 + 8 + 10 + 1; ++i)
        blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.packetCount(), 4u);
    EXPECT_EQ(pool.capacity(), 4u + 8u + 10u + 10u);
    EXPECT_EQ(pool.outstanding(), blocks.size());
    // releaseAll refuses while any block is still handed out.
    EXPECT_FALSE(pool.releaseAll()); // blocks still out
    for (void* b : blocks)
        pool.release(b);
    // Once every block is back, releaseAll frees the packets and capacity drops to 0.
    EXPECT_TRUE(pool.releaseAll());
    EXPECT_EQ(pool.capacity(), 0u);
}

TEST(RegionPool, InitAndDeInitAreCounted)
{
    // Init calls are counted. The heap has at least 8192 blocks while the count is above zero, and
    // it is freed only when the count returns to zero, so capacity is checked only when no init
    // was active before.
    int const before = Region::s_iInitCnt;
    Region::init();
    Region::init();
    EXPECT_GE(Region::s_heap.capacity(), 8192u);
    Region::deInit();
    EXPECT_EQ(Region::s_iInitCnt, before + 1);
    Region::deInit();
    EXPECT_EQ(Region::s_iInitCnt, before);
    if (before == 0) {
        EXPECT_EQ(Region::s_heap.capacity(), 0u);
    }
}

// Random rectangle sets against pixman's 32-bit regions.
struct Workload
{
    // Upper bound for rectangle positions, as used by randomRect.
    int range;
    // Largest width and height a random rectangle may have.
    int maxSize;
    // Rectangles added to each operand per round.
    int count;
};

class RegionRandomTest : public RegionTest, public testing::WithParamInterface<Workload>
{};

TEST_P(RegionRandomTest, MatchesPixman)
{
    Workload const w = GetParam();
    // The seed comes from the parameters, so each workload is reproducible and different from the
    // others; {40, 12, 8} gives 40*131 + 12*7 + 8 = 5332.
    std::mt19937 rng(static_cast<unsigned>(w.range * 131 + w.maxSize * 7 + w.count));
    // Results written over the previous round's: their items are reused, and
    // there are more, as many or fewer of them than the new result needs.
    Region reusedU, reusedI;
    for (int round = 0; round < 150; ++round) {
        Region a, b;
        PixRegion pa, pb;
        for (int i = 0; i < w.count; ++i) {
            Rect const ra = randomRect(rng, w.range, w.maxSize);
            a.addFast(ra);
            // pixman takes width and height as unsigned values, so they are clamped at zero before
            // the cast.
            pixman_region32_union_rect(pa.get(), pa.get(), ra.left, ra.top,
                                       static_cast<unsigned>(std::max(0, ra.width())),
                                       static_cast<unsigned>(std::max(0, ra.height())));
            Rect const rb = randomRect(rng, w.range, w.maxSize);
            b.addFast(rb);
            pixman_region32_union_rect(pb.get(), pb.get(), rb.left, rb.top,
                                       static_cast<unsigned>(std::max(0, rb.width())),
                                       static_cast<unsigned>(std::max(0, rb.height())));
        }
        // A broken band form stops the round at once, instead of piling up failures in the
        // comparisons that follow.
        ASSERT_NO_FATAL_FAILURE(expectBanded(a));
        ASSERT_NO_FATAL_FAILURE(expectBanded(b));
        expectSameCoverage(a, pa);
        expectSameCoverage(b, pb);

        // Union and intersection give exactly pixman's rectangles, in fresh
        // regions and over the previous round's results.
        PixRegion pu, pi;
        pixman_region32_union(pu.get(), pa.get(), pb.get());
        pixman_region32_intersect(pi.get(), pa.get(), pb.get());
        Region u, i;
        // The same operations run into fresh regions and into the previous round's results, so
        // item reuse is checked for longer, equal and shorter results.
        for (auto const& [ru, ri] : {std::pair(&u, &i), std::pair(&reusedU, &reusedI)}) {
            Region::add(*ru, a, b);
            Region::intersect(*ri, a, b);
            ASSERT_NO_FATAL_FAILURE(expectBanded(*ru));
            ASSERT_NO_FATAL_FAILURE(expectBanded(*ri));
            EXPECT_EQ(ru->getRects(), pu.rects());
            EXPECT_EQ(ri->getRects(), pi.rects());
        }

        // In place, with the result as an operand.
        Region a2(a), b2(b);
        // The result aliases an operand: a2 is both target and first operand, and b2 is both
        // target and second operand.
        Region::add(a2, a2, b);
        Region::intersect(b2, a, b2);
        EXPECT_EQ(a2.getRects(), pu.rects());
        EXPECT_EQ(b2.getRects(), pi.rects());

        // testRect and clip iteration against pixman.
        for (int q = 0; q < 20; ++q) {
            Rect const query = randomRect(rng, w.range, w.maxSize * 2);
            pixman_box32_t box{query.left, query.top, query.right, query.bottom};
            // pixman's IN, PART and OUT map to testRect's 0, 2 and 1. An empty query is expected
            // to give 1 without asking pixman.
            int expected = 1;
            if (!query.isEmpty()) {
                switch (pixman_region32_contains_rectangle(pu.get(), &box)) {
                case PIXMAN_REGION_IN:
                    expected = 0;
                    break;
                case PIXMAN_REGION_PART:
                    expected = 2;
                    break;
                default:
                    expected = 1;
                }
            }
            EXPECT_EQ(u.testRect(query), expected) << query;

            PixRegion clipped;
            pixman_region32_intersect_rect(clipped.get(), pu.get(), query.left, query.top,
                                           static_cast<unsigned>(std::max(0, query.width())),
                                           static_cast<unsigned>(std::max(0, query.height())));
            std::vector<Rect> yielded;
            // The intersector subtracts its origin (3,-2) from each rectangle, so it is added
            // back. Pixels are compared through pixman because the split into rectangles may
            // differ.
            for (Region::const_intersector it(u, query, Point(3, -2)); !it.done(); it.next()) {
                EXPECT_FALSE(it.rect().isEmpty());
                yielded.push_back(it.rect().offsetBy(3, -2));
            }
            PixRegion fromIntersector(yielded);
            EXPECT_TRUE(pixman_region32_equal(fromIntersector.get(), clipped.get())) << query;
        }
    }
}

// The workloads mix dense small coordinates, many small and often empty rectangles, a few large
// ones, and a medium case.
INSTANTIATE_TEST_SUITE_P(Workloads, RegionRandomTest,
                         testing::Values(Workload{40, 12, 8},    // dense, small coordinates
                                         Workload{400, 30, 40},  // many small invalid rectangles
                                         Workload{1000, 600, 4}, // a few large ones
                                         Workload{200, 60, 25}));

} // namespace
