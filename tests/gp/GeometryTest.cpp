/*
 * Pins down GP::Rect as left, top, right and bottom with exclusive right and bottom edges. It
 * covers point and rect containment, emptiness, intersection and bounding union, and building a
 * rect from a position and a size.
 */
#include "GP/Point.h"
#include "GP/Rect.h"

#include <gtest/gtest.h>

namespace {

using BV::GP::Point;
using BV::GP::Rect;

TEST(Rect, IsHalfOpen)
{
    Rect const r(0, 0, 10, 5);
    EXPECT_TRUE(r.contains(Point(0, 0)));
    EXPECT_TRUE(r.contains(Point(9, 4)));
    EXPECT_FALSE(r.contains(Point(10, 4)));
    EXPECT_FALSE(r.contains(Point(9, 5)));
    EXPECT_EQ(r.size(), Point(10, 5));
    // A rect whose right does not exceed its left is empty (width 0 here); so is one whose bottom
    // lies above its top, as in the next line.
    EXPECT_TRUE(Rect(3, 3, 3, 8).isEmpty());
    EXPECT_TRUE(Rect(3, 8, 9, 2).isEmpty());
}

TEST(Rect, IntersectionTakesInnerEdges)
{
    EXPECT_EQ(Rect(0, 0, 10, 10).intersection(Rect(5, -5, 20, 7)), Rect(5, 0, 10, 7));
    // Touching along an edge shares no pixel.
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersects(Rect(10, 0, 20, 10)));
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersection(Rect(10, 0, 20, 10)).isEmpty());
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersects(Rect(9, 9, 20, 20)));
}

TEST(Rect, ContainsAndBoundingUnion)
{
    EXPECT_TRUE(Rect(0, 0, 10, 10).contains(Rect(0, 0, 10, 10)));
    EXPECT_FALSE(Rect(0, 0, 10, 10).contains(Rect(0, 0, 11, 10)));
    // A default rect is empty, and an empty rect contains nothing, not even another empty one.
    EXPECT_FALSE(Rect().contains(Rect()));
    EXPECT_EQ(Rect(0, 0, 1, 1).boundingUnion(Rect(5, 5, 6, 7)), Rect(0, 0, 6, 7));
    // An empty rect adds nothing to a union; the result is the other rect alone.
    EXPECT_EQ(Rect().boundingUnion(Rect(5, 5, 6, 7)), Rect(5, 5, 6, 7));
    // The size is added to the position: 2 + 4 = 6 and 3 + 5 = 8.
    EXPECT_EQ(Rect::fromPosSize({2, 3}, {4, 5}), Rect(2, 3, 6, 8));
    EXPECT_EQ(Rect(1, 2, 3, 4).offsetBy(-1, 1), Rect(0, 3, 2, 5));
}

} // namespace
