#include "GP/Region.h"

#include <algorithm>
#include <cstdint>

namespace BV::GP {

DETAIL::RegularAllocatorBase Region::s_heap(sizeof(Region::Item), 8192, 6710886);
int Region::s_iInitCnt = 0;

namespace {

using Item = Region::Item;

// The first item after the band that starts at item.
template<class ItemT>
inline ItemT* bandEnd(ItemT* item) noexcept
{
    std::int32_t const top = item->m_data.top;
    do {
        item = item->m_pNext;
    } while (item && item->m_data.top == top);
    return item;
}

inline bool isSingleBand(Item const* band) noexcept
{
    return !band->m_pNext || band->m_pNext->m_data.top != band->m_data.top;
}

} // namespace

// ---------------------------------------------------------------------------
// Pool and list plumbing

void Region::init()
{
    if (s_iInitCnt++ == 0)
        s_heap.setup();
}

void Region::deInit()
{
    if (s_iInitCnt <= 0)
        return;
    // Packets stay while a region still holds items, so that such a region
    // can still be destroyed safely.
    if (--s_iInitCnt == 0)
        s_heap.releaseAll();
}

Region::Item* Region::allocItem(Rect const& r)
{
    auto* item = static_cast<Item*>(s_heap.allocate());
    item->m_pPrev = nullptr;
    item->m_pNext = nullptr;
    item->m_data = r;
    return item;
}

void Region::releaseItem(Item* item) noexcept
{
    s_heap.release(item);
}

void Region::releaseItems() noexcept
{
    for (Item* p = m_list.m_pFirst; p;) {
        Item* next = p->m_pNext;
        releaseItem(p);
        p = next;
    }
    m_list.m_pFirst = m_list.m_pLast = nullptr;
    m_list.m_count = 0;
}

void Region::appendItem(Item* item) noexcept
{
    item->m_pNext = nullptr;
    item->m_pPrev = m_list.m_pLast;
    if (m_list.m_pLast)
        m_list.m_pLast->m_pNext = item;
    else
        m_list.m_pFirst = item;
    m_list.m_pLast = item;
    ++m_list.m_count;
}

void Region::pushBack(Rect const& r)
{
    appendItem(allocItem(r));
}

void Region::insertBefore(Item* pos, Rect const& r)
{
    if (!pos) {
        pushBack(r);
        return;
    }
    Item* item = allocItem(r);
    item->m_pNext = pos;
    item->m_pPrev = pos->m_pPrev;
    if (pos->m_pPrev)
        pos->m_pPrev->m_pNext = item;
    else
        m_list.m_pFirst = item;
    pos->m_pPrev = item;
    ++m_list.m_count;
}

void Region::unlink(Item* item) noexcept
{
    if (item->m_pPrev)
        item->m_pPrev->m_pNext = item->m_pNext;
    else
        m_list.m_pFirst = item->m_pNext;
    if (item->m_pNext)
        item->m_pNext->m_pPrev = item->m_pPrev;
    else
        m_list.m_pLast = item->m_pPrev;
    --m_list.m_count;
}

// ---------------------------------------------------------------------------
// Construction, copying, taking over

Region::Region(Rect const& rect) noexcept : m_extents(rect.isEmpty() ? Rect() : rect) {}

Region::Region(Region const& other)
{
    other.copyTo(*this);
}

Region::Region(Region&& other) noexcept
{
    expropriate(other);
}

Region& Region::operator=(Region const& other)
{
    other.copyTo(*this);
    return *this;
}

Region& Region::operator=(Region&& other) noexcept
{
    if (this != &other)
        expropriate(other);
    return *this;
}

Region::~Region()
{
    releaseItems();
}

void Region::clear() noexcept
{
    releaseItems();
    m_extents = Rect();
}

void Region::set(Rect const& rect) noexcept
{
    releaseItems();
    m_extents = rect.isEmpty() ? Rect() : rect;
}

std::vector<Rect> Region::getRects() const
{
    std::vector<Rect> rects;
    if (isEmpty())
        return rects;
    if (isSimple()) {
        rects.push_back(m_extents);
        return rects;
    }
    rects.reserve(m_list.m_count);
    for (Item const* p = m_list.m_pFirst; p; p = p->m_pNext)
        rects.push_back(p->m_data);
    return rects;
}

bool Region::contains(Point p) const noexcept
{
    return testRect(Rect(p.x, p.y, p.x + 1, p.y + 1)) == eInside;
}

void Region::copyTo(Region& target) const
{
    if (&target == this)
        return;
    if (isSimple()) {
        target.releaseItems();
        target.m_extents = m_extents;
        return;
    }
    // Reuse the target's items in order.
    Item* t = target.m_list.m_pFirst;
    for (Item const* s = m_list.m_pFirst; s; s = s->m_pNext) {
        if (t) {
            t->m_data = s->m_data;
            t = t->m_pNext;
        } else {
            target.pushBack(s->m_data);
        }
    }
    while (t) {
        Item* next = t->m_pNext;
        target.unlink(t);
        releaseItem(t);
        t = next;
    }
    target.m_extents = m_extents;
}

void Region::expropriate(Region& source) noexcept
{
    if (&source == this)
        return;
    releaseItems();
    if (source.isSimple()) {
        m_extents = source.m_extents;
        source.releaseItems();
    } else {
        m_list = source.m_list;
        m_extents = source.m_extents;
        source.m_list = DETAIL::CountedListImpl<Rect>();
    }
    source.m_extents = Rect();
}

void Region::moveBy(std::int32_t dx, std::int32_t dy) noexcept
{
    if (isEmpty())
        return;
    m_extents.moveBy(dx, dy);
    for (Item* p = m_list.m_pFirst; p; p = p->m_pNext)
        p->m_data.moveBy(dx, dy);
}

// ---------------------------------------------------------------------------
// The band operation

// Writes the result of the band operation band by band. New items come from
// the spare chain (the result's former items) first. The extents are
// gathered on the way: coalescing removes only spans that equal those of the
// band it keeps. Each band written is merged into the band above it when the
// two touch and have equal spans.
class Region::BandWriter
{
public:
    BandWriter(Region& out, Item* spare) noexcept : m_out(out), m_pSpare(spare) {}

    // The part of a band above the top of the other operand's band, from the
    // rows the sweep has not passed yet (rowsFrom on).
    void keepAbove(Item const* band, Item const* end, std::int32_t rowsFrom, std::int32_t otherTop)
    {
        std::int32_t const top = std::max(band->m_data.top, rowsFrom);
        std::int32_t const bot = std::min(band->m_data.bottom, otherTop);
        if (top < bot) {
            beginBand();
            pushSpans(band, end, top, bot);
            endBand();
        }
    }

    // The rows top..bottom that both bands cover: the spans of either band
    // (joined where they overlap or touch) for a union, the overlaps of their
    // spans for an intersection.
    void overlap(eOverlapRule rule, Item const* r1, Item const* r1End, Item const* r2, Item const* r2End,
                 std::int32_t top, std::int32_t bottom)
    {
        beginBand();
        if (rule == eUnion)
            unionSpans(r1, r1End, r2, r2End, top, bottom);
        else
            intersectionSpans(r1, r1End, r2, r2End, top, bottom);
        endBand();
    }

    // The rest of the operand that did not run out, from the band at rest on
    // (its rows from rowsFrom on). Only its first band can touch a band
    // already written; the later ones are in banded form already.
    void keepRest(Item const* rest, std::int32_t rowsFrom)
    {
        Item const* end = bandEnd(rest);
        beginBand();
        pushSpans(rest, end, std::max(rest->m_data.top, rowsFrom), rest->m_data.bottom);
        endBand();
        for (rest = end; rest; rest = end) {
            end = bandEnd(rest);
            pushSpans(rest, end, rest->m_data.top, rest->m_data.bottom);
        }
    }

    // Releases the spare items left over and sets the result's extents.
    void finish() noexcept
    {
        while (m_pSpare) {
            Item* next = m_pSpare->m_pNext;
            releaseItem(m_pSpare);
            m_pSpare = next;
        }
        if (m_out.m_list.m_pFirst)
            m_out.m_extents = Rect(m_minLeft, m_out.m_list.m_pFirst->m_data.top, m_maxRight,
                                   m_out.m_list.m_pLast->m_data.bottom);
        else
            m_out.m_extents = Rect();
    }

private:
    void push(Rect const& rect)
    {
        m_minLeft = std::min(m_minLeft, rect.left);
        m_maxRight = std::max(m_maxRight, rect.right);
        Item* item = m_pSpare;
        if (item) {
            m_pSpare = m_pSpare->m_pNext;
            item->m_data = rect;
        } else {
            item = allocItem(rect);
        }
        m_out.appendItem(item);
    }

    void pushSpans(Item const* start, Item const* end, std::int32_t top, std::int32_t bottom)
    {
        for (Item const* p = start; p != end; p = p->m_pNext)
            push(Rect(p->m_data.left, top, p->m_data.right, bottom));
    }

    // The items pushed from here to endBand() form one band.
    void beginBand() noexcept { m_pLastBefore = m_out.m_list.m_pLast; }

    void endBand() noexcept
    {
        Item* band = m_pLastBefore ? m_pLastBefore->m_pNext : m_out.m_list.m_pFirst;
        if (band)
            m_pPreviousBand = m_out.mergePreviousBand(m_pPreviousBand, band);
    }

    void unionSpans(Item const* p1, Item const* p1End, Item const* p2, Item const* p2End, std::int32_t top,
                    std::int32_t bottom)
    {
        bool have = false;
        std::int32_t curLeft = 0;
        std::int32_t curRight = 0;
        auto take = [&](Rect const& r) {
            if (!have) {
                curLeft = r.left;
                curRight = r.right;
                have = true;
            } else if (r.left <= curRight) {
                curRight = std::max(curRight, r.right);
            } else {
                push(Rect(curLeft, top, curRight, bottom));
                curLeft = r.left;
                curRight = r.right;
            }
        };
        while (p1 != p1End && p2 != p2End) {
            if (p1->m_data.left < p2->m_data.left) {
                take(p1->m_data);
                p1 = p1->m_pNext;
            } else {
                take(p2->m_data);
                p2 = p2->m_pNext;
            }
        }
        for (; p1 != p1End; p1 = p1->m_pNext)
            take(p1->m_data);
        for (; p2 != p2End; p2 = p2->m_pNext)
            take(p2->m_data);
        if (have)
            push(Rect(curLeft, top, curRight, bottom));
    }

    void intersectionSpans(Item const* p1, Item const* p1End, Item const* p2, Item const* p2End,
                           std::int32_t top, std::int32_t bottom)
    {
        while (p1 != p1End && p2 != p2End) {
            std::int32_t const left = std::max(p1->m_data.left, p2->m_data.left);
            std::int32_t const right = std::min(p1->m_data.right, p2->m_data.right);
            if (left < right)
                push(Rect(left, top, right, bottom));
            if (p1->m_data.right < p2->m_data.right) {
                p1 = p1->m_pNext;
            } else if (p2->m_data.right < p1->m_data.right) {
                p2 = p2->m_pNext;
            } else {
                p1 = p1->m_pNext;
                p2 = p2->m_pNext;
            }
        }
    }

    Region& m_out;
    Item* m_pSpare;
    Item* m_pPreviousBand = nullptr; // the last band written
    Item* m_pLastBefore = nullptr;   // the last item before the band being written
    std::int32_t m_minLeft = INT32_MAX;
    std::int32_t m_maxRight = INT32_MIN;
};

// Sweeps down both operands band by band: rows only one operand covers are
// kept from the operand whose keep flag is set, rows both cover are combined
// by the rule.
void Region::operation(Region& out, Region const& a, Region const& b, eOverlapRule rule, bool keepA,
                       bool keepB, Item* spare)
{
    BandWriter writer(out, spare);
    Item tmpA{nullptr, nullptr, a.m_extents};
    Item tmpB{nullptr, nullptr, b.m_extents};
    Item const* r1 = a.m_list.m_pFirst ? a.m_list.m_pFirst : &tmpA;
    Item const* r2 = b.m_list.m_pFirst ? b.m_list.m_pFirst : &tmpB;

    std::int32_t ybot = std::min(r1->m_data.top, r2->m_data.top);
    // The ends of the current bands, found again only when a band advances
    // (a band of one operand may meet many bands of the other).
    Item const* r1End = bandEnd(r1);
    Item const* r2End = bandEnd(r2);
    while (r1 && r2) {
        std::int32_t ytop;
        if (r1->m_data.top < r2->m_data.top) {
            if (keepA)
                writer.keepAbove(r1, r1End, ybot, r2->m_data.top);
            ytop = r2->m_data.top;
        } else if (r2->m_data.top < r1->m_data.top) {
            if (keepB)
                writer.keepAbove(r2, r2End, ybot, r1->m_data.top);
            ytop = r1->m_data.top;
        } else {
            ytop = r1->m_data.top;
        }

        ybot = std::min(r1->m_data.bottom, r2->m_data.bottom);
        if (ybot > ytop)
            writer.overlap(rule, r1, r1End, r2, r2End, ytop, ybot);

        if (r1->m_data.bottom == ybot) {
            r1 = r1End;
            if (r1)
                r1End = bandEnd(r1);
        }
        if (r2->m_data.bottom == ybot) {
            r2 = r2End;
            if (r2)
                r2End = bandEnd(r2);
        }
    }

    if (r1 && keepA)
        writer.keepRest(r1, ybot);
    else if (r2 && keepB)
        writer.keepRest(r2, ybot);
    writer.finish();
}

Region::Item* Region::detachItems() noexcept
{
    Item* chain = m_list.m_pFirst;
    m_list = DETAIL::CountedListImpl<Rect>();
    return chain;
}

// Runs the band operation into result: a union keeps the parts of either
// operand outside the other, an intersection drops them. A result that is an
// operand is written through a temporary; otherwise its items are reused.
void Region::operationInto(Region& result, Region const& a, Region const& b, eOverlapRule rule)
{
    bool const keep = rule == eUnion;
    if (&result == &a || &result == &b) {
        Region tmp;
        operation(tmp, a, b, rule, keep, keep, nullptr);
        result.expropriate(tmp);
        return;
    }
    Item* spare = result.detachItems();
    result.m_extents = Rect();
    operation(result, a, b, rule, keep, keep, spare);
}

void Region::add(Region& result, Region const& a, Region const& b)
{
    if (&a == &b) {
        a.copyTo(result);
        return;
    }
    if (a.isEmpty()) {
        b.copyTo(result);
        return;
    }
    if (b.isEmpty()) {
        a.copyTo(result);
        return;
    }
    if (a.isSimple() && a.m_extents.contains(b.m_extents)) {
        a.copyTo(result);
        return;
    }
    if (b.isSimple() && b.m_extents.contains(a.m_extents)) {
        b.copyTo(result);
        return;
    }
    operationInto(result, a, b, eUnion);
}

void Region::intersect(Region& result, Region const& a, Region const& b)
{
    if (a.isEmpty() || b.isEmpty() || !a.m_extents.intersects(b.m_extents)) {
        result.clear();
        return;
    }
    if (&a == &b) {
        a.copyTo(result);
        return;
    }
    if (a.isSimple() && b.isSimple()) {
        result.set(a.m_extents.intersection(b.m_extents));
        return;
    }
    if (a.isSimple() && a.m_extents.contains(b.m_extents)) {
        b.copyTo(result);
        return;
    }
    if (b.isSimple() && b.m_extents.contains(a.m_extents)) {
        a.copyTo(result);
        return;
    }
    operationInto(result, a, b, eIntersection);
}

void Region::intersect(Rect const& rect)
{
    Region const clip(rect);
    intersect(*this, *this, clip);
}

// ---------------------------------------------------------------------------
// Adding a rectangle in place

bool Region::checkTrivials(Rect const& rect) noexcept
{
    if (rect.isEmpty())
        return true;
    if (isEmpty()) {
        set(rect);
        return true;
    }
    if (isSimple()) {
        if (m_extents.contains(rect))
            return true;
        if (rect.contains(m_extents)) {
            set(rect);
            return true;
        }
    }
    return false;
}

void Region::addFast(Rect const& rect)
{
    if (checkTrivials(rect))
        return;
    if (!m_list.m_pFirst)
        pushBack(m_extents);
    m_extents = m_extents.boundingUnion(rect);
    mergeInBands(rect);
}

// Splits the band at y: copies of its spans for the rows above y are inserted
// before it and the band itself starts at y. Answers the upper band.
Region::Item* Region::splitBandAbove(Item* bandStart, std::int32_t y)
{
    std::int32_t const top = bandStart->m_data.top;
    Item* upper = nullptr;
    Item* p = bandStart;
    for (; p && p->m_data.top == top; p = p->m_pNext) {
        insertBefore(bandStart, Rect(p->m_data.left, top, p->m_data.right, y));
        if (!upper)
            upper = bandStart->m_pPrev;
    }
    for (p = bandStart; p && p->m_data.top == top; p = p->m_pNext)
        p->m_data.top = y;
    return upper;
}

// Inserts the span [left, right) into the band in left order, joining it with
// every span it overlaps or touches. Answers the band's (possibly new) start.
Region::Item* Region::mergeRectInBand(Item* bandStart, std::int32_t left, std::int32_t right)
{
    std::int32_t const top = bandStart->m_data.top;
    std::int32_t const bottom = bandStart->m_data.bottom;
    Item* p = bandStart;
    while (p && p->m_data.top == top && p->m_data.right < left)
        p = p->m_pNext;
    if (!p || p->m_data.top != top || p->m_data.left > right) {
        insertBefore(p, Rect(left, top, right, bottom));
        Item* inserted = p ? p->m_pPrev : m_list.m_pLast;
        return p == bandStart ? inserted : bandStart;
    }
    p->m_data.left = std::min(p->m_data.left, left);
    std::int32_t newRight = std::max(p->m_data.right, right);
    Item* q = p->m_pNext;
    while (q && q->m_data.top == top && q->m_data.left <= newRight) {
        newRight = std::max(newRight, q->m_data.right);
        Item* next = q->m_pNext;
        unlink(q);
        releaseItem(q);
        q = next;
    }
    p->m_data.right = newRight;
    return bandStart;
}

// Merges band into the band directly above it when they touch and have equal
// spans. Answers the band that remains.
Region::Item* Region::mergePreviousBand(Item* previousBand, Item* band) noexcept
{
    if (!previousBand || previousBand->m_data.bottom != band->m_data.top)
        return band;
    std::int32_t const top = band->m_data.top;
    Item* p = previousBand;
    Item* c = band;
    for (; p != band && c && c->m_data.top == top; p = p->m_pNext, c = c->m_pNext) {
        if (p->m_data.left != c->m_data.left || p->m_data.right != c->m_data.right)
            return band;
    }
    if (p != band || (c && c->m_data.top == top))
        return band;
    std::int32_t const bottom = band->m_data.bottom;
    for (p = previousBand; p != band; p = p->m_pNext)
        p->m_data.bottom = bottom;
    for (c = band; c && c->m_data.top == top;) {
        Item* next = c->m_pNext;
        unlink(c);
        releaseItem(c);
        c = next;
    }
    return previousBand;
}

// Stretches the single-rectangle band up to top. When the band above is a
// single rectangle with the same left and right that ends at top, the two
// become one. Answers the band that remains.
Region::Item* Region::setSingleBandItemTop(Item* previousBand, Item* band, std::int32_t top) noexcept
{
    band->m_data.top = top;
    if (previousBand && isSingleBand(previousBand) && previousBand->m_data.left == band->m_data.left &&
        previousBand->m_data.right == band->m_data.right && previousBand->m_data.bottom == top) {
        previousBand->m_data.bottom = band->m_data.bottom;
        unlink(band);
        releaseItem(band);
        return previousBand;
    }
    return band;
}

// Adds part (rows above the band) as a new single-rectangle band before it,
// merged with the band above when that has the same span and touches it.
// Answers the band now directly above the current one.
Region::Item* Region::insertRectBeforeCurrentBand(Item* previousBand, Item* band, Rect const& part)
{
    insertBefore(band, part);
    return mergePreviousBand(previousBand, band->m_pPrev);
}

Region::Item* Region::lastItemEndingAtOrAbove(std::int32_t y) const noexcept
{
    // Items ending at or above y form a prefix of the list; walk from the
    // nearer end.
    if (y - m_extents.top <= m_extents.bottom - y) {
        Item* last = nullptr;
        for (Item* p = m_list.m_pFirst; p && p->m_data.bottom <= y; p = p->m_pNext)
            last = p;
        return last;
    }
    Item* p = m_list.m_pLast;
    while (p && p->m_data.bottom > y)
        p = p->m_pPrev;
    return p;
}

void Region::mergeInBands(Rect const& rect)
{
    std::int32_t y = rect.top; // start of the rows still to add
    // Skip the bands above the rectangle.
    Item* previousBand = lastItemEndingAtOrAbove(y);
    Item* band = previousBand ? previousBand->m_pNext : m_list.m_pFirst;
    if (previousBand) {
        while (previousBand->m_pPrev && previousBand->m_pPrev->m_data.top == previousBand->m_data.top)
            previousBand = previousBand->m_pPrev;
    }
    while (band && y < rect.bottom) {
        std::int32_t const bandTop = band->m_data.top;
        std::int32_t const bandBottom = band->m_data.bottom;
        if (bandBottom <= y) {
            previousBand = band;
            band = bandEnd(band);
            continue;
        }
        if (y < bandTop) {
            // The part of the rectangle above this band.
            std::int32_t const partBottom = std::min(rect.bottom, bandTop);
            if (partBottom == bandTop && isSingleBand(band) && band->m_data.left == rect.left &&
                band->m_data.right == rect.right) {
                band = setSingleBandItemTop(previousBand, band, y);
                y = bandBottom;
                previousBand = band;
                band = bandEnd(band);
                continue;
            }
            previousBand =
                insertRectBeforeCurrentBand(previousBand, band, Rect(rect.left, y, rect.right, partBottom));
            y = partBottom;
            if (rect.bottom <= bandTop)
                return;
        }

        // y lies within this band.
        bool covered = false;
        for (Item const* p = band; p && p->m_data.top == bandTop; p = p->m_pNext) {
            if (p->m_data.left > rect.left)
                break;
            if (p->m_data.right >= rect.right) {
                covered = true;
                break;
            }
        }
        if (covered) {
            y = bandBottom;
            previousBand = band;
            band = bandEnd(band);
            continue;
        }
        if (y > bandTop)
            previousBand = splitBandAbove(band, y);
        if (rect.bottom < bandBottom)
            band = splitBandAbove(band, rect.bottom);
        band = mergeRectInBand(band, rect.left, rect.right);
        y = band->m_data.bottom;
        previousBand = mergePreviousBand(previousBand, band);
        band = bandEnd(previousBand);
    }
    if (y < rect.bottom) {
        pushBack(Rect(rect.left, y, rect.right, rect.bottom));
        mergePreviousBand(previousBand, m_list.m_pLast);
    }
}

// ---------------------------------------------------------------------------
// Queries

int Region::testRect(Rect const& rect) const noexcept
{
    if (isEmpty() || rect.isEmpty() || !m_extents.intersects(rect))
        return eOutside;
    if (isSimple()) {
        bool const beyond = rect.left < m_extents.left || rect.top < m_extents.top ||
                            rect.right > m_extents.right || rect.bottom > m_extents.bottom;
        return beyond ? ePartly : eInside;
    }
    bool partIn = false;
    bool partOut = false;
    std::int32_t y = rect.top;
    for (Item const* p = m_list.m_pFirst; p; p = p->m_pNext) {
        Rect const& r = p->m_data;
        if (r.bottom <= y)
            continue;
        if (r.top > y) {
            partOut = true; // an uncovered strip
            if (partIn || r.top >= rect.bottom)
                break;
            y = r.top;
        }
        if (r.right <= rect.left)
            continue;
        if (r.left > rect.left) {
            partOut = true;
            if (partIn)
                break;
        }
        if (r.left < rect.right) {
            partIn = true;
            if (partOut)
                break;
        }
        if (r.right < rect.right)
            break; // the band cannot cover the rest
        y = r.bottom;
        if (y >= rect.bottom)
            break;
    }
    if (!partIn)
        return eOutside;
    return y < rect.bottom ? ePartly : eInside;
}

Region::Item const* Region::getNextIntersectingRect(Item const* item, Rect const& rect) const noexcept
{
    for (Item const* p = item ? item->m_pNext : m_list.m_pFirst; p; p = p->m_pNext) {
        Rect const& r = p->m_data;
        if (r.bottom <= rect.top)
            continue;
        if (r.top >= rect.bottom)
            return nullptr;
        if (r.right > rect.left && r.left < rect.right)
            return p;
        if (r.left >= rect.right && r.bottom >= rect.bottom)
            return nullptr;
    }
    return nullptr;
}

bool Region::operator==(Region const& other) const
{
    if (isEmpty() || other.isEmpty())
        return isEmpty() == other.isEmpty();
    if (m_extents != other.m_extents)
        return false;
    for (Rect const& r : getRects()) {
        if (other.testRect(r) != eInside)
            return false;
    }
    for (Rect const& r : other.getRects()) {
        if (testRect(r) != eInside)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Clip iteration

Region::const_intersector::const_intersector(Region const& region, Rect const& query, Point origin) noexcept
    : m_region(region), m_query(query), m_origin(origin)
{
    if (query.isEmpty() || region.isEmpty() || !query.intersects(region.m_extents))
        return;
    if (region.isSimple()) {
        m_mode = eModeSimple;
        yield(region.m_extents);
    } else if (query.contains(region.m_extents)) {
        m_mode = eModeAll;
        m_pItem = region.m_list.m_pFirst;
        yield(m_pItem->m_data);
    } else {
        m_mode = eModeSearch;
        // Items above the query are skipped from the nearer end of the list.
        m_pItem = region.getNextIntersectingRect(region.lastItemEndingAtOrAbove(query.top), query);
        if (m_pItem)
            yield(m_pItem->m_data);
    }
}

void Region::const_intersector::yield(Rect const& r) noexcept
{
    m_rect = r.intersection(m_query).offsetBy(-m_origin.x, -m_origin.y);
    m_state = eStateYielding;
}

void Region::const_intersector::next() noexcept
{
    if (m_state == eStateDone)
        return;
    m_state = eStateDone;
    switch (m_mode) {
    case eModeAll:
        m_pItem = m_pItem->m_pNext;
        break;
    case eModeSearch:
        m_pItem = m_region.getNextIntersectingRect(m_pItem, m_query);
        break;
    default:
        m_pItem = nullptr;
        break;
    }
    if (m_pItem)
        yield(m_pItem->m_data);
}

} // namespace BV::GP
