#include "GP/Region.h"

#include <boost/container/small_vector.hpp>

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

namespace {

struct tSpan
{
    std::int32_t left, right;
};
using Spans = boost::container::small_vector<tSpan, 32>;

bool equalSpans(Spans const& a, Spans const& b) noexcept
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](tSpan const& x, tSpan const& y) { return x.left == y.left && x.right == y.right; });
}

// One band of an operand of the band operation, read once from its items into
// an array of spans, so that the sweep does not follow the item links again
// for every band of the other operand that it meets.
struct tOperandBand
{
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    Spans spans;
    Item const* next = nullptr; // the first item of the next band

    // Reads the band that starts at first; false when first is null.
    bool read(Item const* first)
    {
        spans.clear();
        if (!first)
            return false;
        top = first->m_data.top;
        bottom = first->m_data.bottom;
        Item const* p = first;
        for (; p && p->m_data.top == top; p = p->m_pNext)
            spans.push_back({p->m_data.left, p->m_data.right});
        next = p;
        return true;
    }
};

} // namespace

// Writes the result of the band operation band by band. The last band stays
// pending as spans until the next band is known: a next band that touches it
// and has equal spans only stretches it, so every item is written once with
// its final rows and none is written and then released again. New items come
// from the spare chain (the result's former items) first. The extents are
// gathered on the way.
class Region::BandWriter
{
public:
    BandWriter(Region& out, Item* spare) noexcept : m_out(out), m_pSpare(spare) {}

    // The rows top..bottom of an operand's band that the other operand does
    // not cover; nothing when top >= bottom.
    void keep(Spans const& spans, std::int32_t top, std::int32_t bottom)
    {
        if (top < bottom) {
            band() = spans;
            endBand(top, bottom);
        }
    }

    // The rows top..bottom that both bands cover: the spans of either band
    // (joined where they overlap or touch) for a union, the overlaps of their
    // spans for an intersection.
    void overlap(eOverlapRule rule, Spans const& s1, Spans const& s2, std::int32_t top, std::int32_t bottom)
    {
        if (rule == eUnion)
            unionSpans(s1, s2);
        else
            intersectionSpans(s1, s2);
        endBand(top, bottom);
    }

    // The rest of the operand that did not run out, from its current band on
    // (that band's rows from rowsFrom on). Only that band can meet the pending
    // band; the later ones are in banded form already and are copied as they
    // are.
    void keepRest(tOperandBand const& rest, std::int32_t rowsFrom)
    {
        keep(rest.spans, std::max(rest.top, rowsFrom), rest.bottom);
        writePending();
        for (Item const* p = rest.next; p; p = p->m_pNext)
            write(p->m_data);
    }

    // Writes the pending band, releases the spare items left over and sets
    // the result's extents.
    void finish() noexcept
    {
        writePending();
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
    // Two span arrays take turns as the band being gathered and the pending
    // band.
    Spans& band() noexcept { return m_spans[1 - m_pending]; }
    Spans& pending() noexcept { return m_spans[m_pending]; }

    void write(Rect const& rect)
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

    void writePending()
    {
        for (tSpan const& s : pending())
            write(Rect(s.left, m_pendingTop, s.right, m_pendingBottom));
        pending().clear();
    }

    // The spans gathered in band() form the band of rows top..bottom: it
    // stretches the pending band when the two touch and have equal spans,
    // and becomes the pending band otherwise. An empty band writes nothing.
    void endBand(std::int32_t top, std::int32_t bottom)
    {
        if (band().empty())
            return;
        if (m_pendingBottom == top && equalSpans(pending(), band())) {
            m_pendingBottom = bottom;
            band().clear();
            return;
        }
        writePending();
        m_pending = 1 - m_pending;
        m_pendingTop = top;
        m_pendingBottom = bottom;
    }

    void unionSpans(Spans const& s1, Spans const& s2)
    {
        Spans& out = band();
        bool have = false;
        tSpan cur{0, 0};
        auto take = [&](tSpan const& s) {
            if (!have) {
                cur = s;
                have = true;
            } else if (s.left <= cur.right) {
                cur.right = std::max(cur.right, s.right);
            } else {
                out.push_back(cur);
                cur = s;
            }
        };
        std::size_t i = 0, j = 0;
        while (i < s1.size() && j < s2.size()) {
            if (s1[i].left < s2[j].left)
                take(s1[i++]);
            else
                take(s2[j++]);
        }
        for (; i < s1.size(); ++i)
            take(s1[i]);
        for (; j < s2.size(); ++j)
            take(s2[j]);
        if (have)
            out.push_back(cur);
    }

    void intersectionSpans(Spans const& s1, Spans const& s2)
    {
        Spans& out = band();
        std::size_t i = 0, j = 0;
        while (i < s1.size() && j < s2.size()) {
            std::int32_t const left = std::max(s1[i].left, s2[j].left);
            std::int32_t const right = std::min(s1[i].right, s2[j].right);
            if (left < right)
                out.push_back({left, right});
            if (s1[i].right < s2[j].right) {
                ++i;
            } else if (s2[j].right < s1[i].right) {
                ++j;
            } else {
                ++i;
                ++j;
            }
        }
    }

    Region& m_out;
    Item* m_pSpare;
    Spans m_spans[2];
    int m_pending = 0; // which of m_spans holds the pending band
    std::int32_t m_pendingTop = 0;
    std::int32_t m_pendingBottom = INT32_MIN;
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
    Item const tmpA{nullptr, nullptr, a.m_extents};
    Item const tmpB{nullptr, nullptr, b.m_extents};
    tOperandBand b1, b2;
    bool have1 = b1.read(a.m_list.m_pFirst ? a.m_list.m_pFirst : &tmpA);
    bool have2 = b2.read(b.m_list.m_pFirst ? b.m_list.m_pFirst : &tmpB);

    std::int32_t ybot = std::min(b1.top, b2.top);
    while (have1 && have2) {
        std::int32_t ytop;
        if (b1.top < b2.top) {
            if (keepA)
                writer.keep(b1.spans, std::max(b1.top, ybot), std::min(b1.bottom, b2.top));
            ytop = b2.top;
        } else if (b2.top < b1.top) {
            if (keepB)
                writer.keep(b2.spans, std::max(b2.top, ybot), std::min(b2.bottom, b1.top));
            ytop = b1.top;
        } else {
            ytop = b1.top;
        }

        ybot = std::min(b1.bottom, b2.bottom);
        if (ybot > ytop)
            writer.overlap(rule, b1.spans, b2.spans, ytop, ybot);

        if (b1.bottom == ybot)
            have1 = b1.read(b1.next);
        if (b2.bottom == ybot)
            have2 = b2.read(b2.next);
    }

    if (have1 && keepA)
        writer.keepRest(b1, ybot);
    else if (have2 && keepB)
        writer.keepRest(b2, ybot);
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
