#include "GP/Region.h"

#include <vector>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace BV::GP {

DETAIL::RegularAllocatorBase Region::s_heap(sizeof(Region::Item), 8192, 6710886);
int Region::s_iInitCnt = 0;

// The list plumbing and the steps of addFast are small and each is called a
// few times for every rectangle added; inlined, the calls' saving and
// restoring of registers goes away (six large rectangles added to an empty
// region: 312 instead of 416 clock ticks, the same at every code placement
// tried).
#define GP_REGION_INLINE __attribute__((always_inline)) inline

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

// The item after item. The items of a list often lie one after the other in
// the pool; when the guess that the next one follows in memory is right, the
// loads of the next item do not wait for the link to be read, and a walk over
// such a list runs at the speed of an array instead of at one load latency an
// item. The guess goes through a copy the compiler cannot see through, or it
// would use the loaded link instead (the two are equal) and wait again.
template<class ItemT>
inline ItemT* nextItem(ItemT* item) noexcept
{
    ItemT* const next = item->m_pNext;
    if (__builtin_expect(next == item + 1, 1)) {
        ItemT* guess = item;
        asm("" : "+r"(guess));
        return guess + 1;
    }
    return next;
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

GP_REGION_INLINE Region::Item* Region::allocItem(Rect const& r)
{
    auto* item = static_cast<Item*>(s_heap.allocate());
    item->m_pPrev = nullptr;
    item->m_pNext = nullptr;
    item->m_data = r;
    return item;
}

GP_REGION_INLINE void Region::releaseItem(Item* item) noexcept
{
    s_heap.release(item);
}

// Released from the last item to the first: the pool hands out the block
// released last first, so a list built next takes the blocks in the order
// they had here, and a list whose items lay one after the other in memory is
// followed by one that does too (which makes walking it fast).
void Region::releaseItems() noexcept
{
    for (Item* p = m_list.m_pLast; p;) {
        Item* previous = p->m_pPrev;
        releaseItem(p);
        p = previous;
    }
    m_list.m_pFirst = m_list.m_pLast = nullptr;
    m_list.m_count = 0;
}

GP_REGION_INLINE void Region::appendItem(Item* item) noexcept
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

GP_REGION_INLINE void Region::pushBack(Rect const& r)
{
    appendItem(allocItem(r));
}

GP_REGION_INLINE void Region::insertBefore(Item* pos, Rect const& r)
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

GP_REGION_INLINE void Region::unlink(Item* item) noexcept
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

namespace DETAIL {

struct tSpan
{
    std::int32_t left, right;
};

// A band of a region read into arrays: rows top..bottom, its spans from index
// first up to the next band's first.
struct tBand
{
    std::int32_t top, bottom;
    std::uint32_t first;
};

// The result of the band operation as arrays: each band's spans from index
// first up to the next band's first. The band array ends with an entry whose
// first is the span count.
struct tFlatRegion
{
    std::vector<tSpan> spans;
    std::vector<tBand> bands;
    std::uint32_t bandCount = 0;

    tSpan const* begin(tBand const* band) const noexcept { return spans.data() + band->first; }
    tSpan const* end(tBand const* band) const noexcept { return spans.data() + band[1].first; }
};

} // namespace DETAIL

namespace {

using DETAIL::tBand;
using DETAIL::tFlatRegion;
using DETAIL::tSpan;

// An operand of the band operation as arrays, read once from its items so
// that the sweep works on contiguous memory and finds a band's end without
// following item links: its rectangles in list order and each band's first
// rectangle, ending with the end of the rectangles.
struct tOperand
{
    std::vector<Rect> rects;
    std::vector<Rect const*> starts;
    std::vector<Rect const*> backStarts; // band starts met reading backward, last band first
    std::uint32_t bandCount = 0;
};

// Reads the items of a list into a tOperand from both ends at once, the first
// half forward and the second half backward, one item a step: the link loads
// of the two directions (and of another list read beside it) do not wait for
// each other. Band starts are noted without a branch on the band change,
// which a predictor cannot foresee. The state is a few pointers, so that two
// lists read side by side fit in registers.
class ListReader
{
public:
    // The first and the last item are read here: each starts a band.
    ListReader(Item const* first, Item const* last, std::uint32_t count, tOperand& flat) : m_flat(flat)
    {
        if (flat.rects.size() < count)
            flat.rects.resize(count);
        if (flat.starts.size() < count + 1)
            flat.starts.resize(count + 1);
        if (flat.backStarts.size() < count)
            flat.backStarts.resize(count);
        Rect* const rects = flat.rects.data();
        rects[0] = first->m_data;
        flat.starts[0] = rects;
        m_pFront = first->m_pNext;
        m_pFrontRect = rects + 1;
        m_pFrontStart = flat.starts.data() + 1;
        m_pBackRect = rects + count;
        m_pEnd = m_pBackRect;
        m_pBackStart = flat.backStarts.data();
        m_pBack = last;
        if (count >= 2)
            stepBack(true);
    }

    // Items not read yet.
    std::ptrdiff_t left() const noexcept { return m_pBackRect - m_pFrontRect; }

    // Reads the next item from the front and the next from the back.
    void stepBoth() noexcept
    {
        stepFront();
        stepBack(false);
    }

    // The entry after the last band is written by every item and counted
    // when the item starts a band (its top differs from the one before).
    void stepFront() noexcept
    {
        Rect const r = m_pFront->m_data;
        m_pFront = m_pFront->m_pNext;
        *m_pFrontStart = m_pFrontRect;
        m_pFrontStart += r.top != m_pFrontRect[-1].top;
        *m_pFrontRect++ = r;
    }

    // Read backward, a band starts at the item of it read last: the entry of
    // the current band is rewritten by every item.
    void stepBack(bool newBand) noexcept
    {
        Rect const r = m_pBack->m_data;
        m_pBack = m_pBack->m_pPrev;
        --m_pBackRect;
        m_pBackStart += newBand || r.top != m_pBackRect[1].top;
        m_pBackStart[-1] = m_pBackRect;
        *m_pBackRect = r;
    }

    // Joins the bands read backward (a band met from both ends is one band)
    // to those read forward.
    void finish() noexcept
    {
        Rect const** const starts = m_flat.starts.data();
        Rect const** const backStarts = m_flat.backStarts.data();
        auto n = std::uint32_t(m_pFrontStart - starts);
        auto back = std::uint32_t(m_pBackStart - backStarts);
        if (back != 0 && starts[n - 1]->top == backStarts[back - 1]->top)
            --back;
        while (back != 0)
            starts[n++] = backStarts[--back];
        starts[n] = m_pEnd;
        m_flat.bandCount = n;
    }

private:
    Item const* m_pFront;
    Item const* m_pBack;
    Rect* m_pFrontRect;         // where the next item read forward goes
    Rect* m_pBackRect;          // the last item read backward
    Rect const** m_pFrontStart; // the entry of the band after the last one read forward
    Rect const** m_pBackStart;  // the entry after the band read backward last
    Rect const* m_pEnd;         // the end of the operand's rectangles
    tOperand& m_flat;
};

// Reads both operands; an operand without items takes part as one item equal
// to its extents.
void readOperands(Region const& a, Region const& b, tOperand& flatA, tOperand& flatB)
{
    Item const tmpA{nullptr, nullptr, a.getExtents()};
    Item const tmpB{nullptr, nullptr, b.getExtents()};
    bool const itemsA = a.getFirstItem() != nullptr;
    bool const itemsB = b.getFirstItem() != nullptr;
    ListReader readerA(itemsA ? a.getFirstItem() : &tmpA, itemsA ? a.getLastItem() : &tmpA,
                       itemsA ? a.getItemCount() : 1, flatA);
    ListReader readerB(itemsB ? b.getFirstItem() : &tmpB, itemsB ? b.getLastItem() : &tmpB,
                       itemsB ? b.getItemCount() : 1, flatB);
    while (readerA.left() >= 2 && readerB.left() >= 2) {
        readerA.stepBoth();
        readerB.stepBoth();
    }
    while (readerA.left() >= 2)
        readerA.stepBoth();
    while (readerB.left() >= 2)
        readerB.stepBoth();
    if (readerA.left() != 0)
        readerA.stepFront();
    if (readerB.left() != 0)
        readerB.stepFront();
    readerA.finish();
    readerB.finish();
}

// The operands and the result of the band operation as arrays, kept per
// thread (regions of different threads may be combined at the same time) and
// reused, so that an operation allocates no arrays once they have grown.
struct tScratch
{
    tOperand a, b;
    tFlatRegion out;
};

tScratch& scratch()
{
    thread_local tScratch s;
    return s;
}

} // namespace

// Gathers the result's bands in arrays. Each new band is coalesced with the
// band before it: when that ends where the new one starts and has equal spans,
// it is stretched down and the new band is dropped. The writer's state is
// pointers into the arrays, so that the sweep keeps it in registers.
class Region::BandWriter
{
public:
    explicit BandWriter(tFlatRegion& out) : m_out(out)
    {
        rebase(0, 0);
        if (m_pBandLimit - m_pBand < 2)
            grow(0);
    }

    // The rows top..bottom of an operand's band that the other operand does
    // not cover; nothing when top >= bottom.
    void keep(Rect const* s, Rect const* e, std::int32_t top, std::int32_t bottom)
    {
        if (top < bottom)
            endBand(copySpans(s, e, room(e - s)), top, bottom);
    }

    // The rows top..bottom that both bands cover: the spans of either band
    // (joined where they overlap or touch) for a union, the overlaps of their
    // spans for an intersection.
    void overlap(eOverlapRule rule, Rect const* s1, Rect const* e1, Rect const* s2, Rect const* e2,
                 std::int32_t top, std::int32_t bottom)
    {
        tSpan* out = room((e1 - s1) + (e2 - s2));
        out = rule == eUnion ? unionSpans(s1, e1, s2, e2, out) : intersectionSpans(s1, e1, s2, e2, out);
        endBand(out, top, bottom);
    }

    // The rest of the operand that did not run out, from band on (that band's
    // rows from rowsFrom on): only that band can meet the band before it; the
    // later ones are in banded form already and are copied as they are.
    void keepRest(Rect const* const* band, Rect const* const* bandsEnd, std::int32_t rowsFrom)
    {
        keep(band[0], band[1], std::max(band[0]->top, rowsFrom), band[0]->bottom);
        for (++band; band != bandsEnd; ++band) {
            tSpan* out = room(band[1] - band[0]);
            addBand(copySpans(band[0], band[1], out), band[0]->top, band[0]->bottom);
        }
    }

    void finish() noexcept
    {
        m_pBand->first = std::uint32_t(m_pBegin - m_pSpans);
        m_out.bandCount = std::uint32_t(m_pBand - m_pBands);
    }

private:
    static tSpan* copySpans(Rect const* s, Rect const* e, tSpan* out) noexcept
    {
        for (; s != e; ++s)
            *out++ = {s->left, s->right};
        return out;
    }

    // Room for count more spans (and one more band) at the end.
    tSpan* room(std::ptrdiff_t count)
    {
        if (m_pSpanLimit - m_pBegin < count || m_pBandLimit - m_pBand < 2) [[unlikely]]
            grow(std::size_t(count));
        return m_pBegin;
    }

    __attribute__((noinline)) void grow(std::size_t count)
    {
        auto const spanCount = std::size_t(m_pBegin - m_pSpans);
        auto const bandCount = std::size_t(m_pBand - m_pBands);
        if (m_out.spans.size() < spanCount + count)
            m_out.spans.resize(std::max(m_out.spans.size() * 2, spanCount + count));
        if (m_out.bands.size() < bandCount + 2)
            m_out.bands.resize(std::max<std::size_t>(m_out.bands.size() * 2, 64));
        rebase(spanCount, bandCount);
    }

    void rebase(std::size_t spanCount, std::size_t bandCount) noexcept
    {
        m_pSpans = m_out.spans.data();
        m_pBegin = m_pSpans + spanCount;
        m_pSpanLimit = m_pSpans + m_out.spans.size();
        m_pBands = m_out.bands.data();
        m_pBand = m_pBands + bandCount;
        m_pBandLimit = m_pBands + m_out.bands.size();
    }

    // The spans from m_pBegin up to end form the band of rows top..bottom.
    void endBand(tSpan* end, std::int32_t top, std::int32_t bottom) noexcept
    {
        tSpan const* const begin = m_pBegin;
        if (end == begin)
            return;
        if (m_pBand != m_pBands) {
            tBand& previous = m_pBand[-1];
            tSpan const* const previousBegin = m_pSpans + previous.first;
            if (previous.bottom == top && begin - previousBegin == end - begin &&
                std::equal(begin, static_cast<tSpan const*>(end), previousBegin,
                           [](tSpan const& x, tSpan const& y) { return x.left == y.left && x.right == y.right; })) {
                previous.bottom = bottom;
                return;
            }
        }
        addBand(end, top, bottom);
    }

    void addBand(tSpan* end, std::int32_t top, std::int32_t bottom) noexcept
    {
        *m_pBand++ = {top, bottom, std::uint32_t(m_pBegin - m_pSpans)};
        m_pBegin = end;
    }

    static tSpan* unionSpans(Rect const* s1, Rect const* e1, Rect const* s2, Rect const* e2, tSpan* out) noexcept
    {
        // Both bands hold at least one span.
        Rect const& start = s1->left < s2->left ? *s1++ : *s2++;
        tSpan cur{start.left, start.right};
        auto take = [&cur, &out](Rect const& s) {
            if (s.left <= cur.right) {
                cur.right = std::max(cur.right, s.right);
            } else {
                *out++ = cur;
                cur = {s.left, s.right};
            }
        };
        while (s1 != e1 && s2 != e2)
            take(s1->left < s2->left ? *s1++ : *s2++);
        for (; s1 != e1; ++s1)
            take(*s1);
        for (; s2 != e2; ++s2)
            take(*s2);
        *out++ = cur;
        return out;
    }

    // Spans of either band that end before the other band's first span meet
    // nothing of it: they are passed over in loops of their own, without the
    // comparisons of the merge.
    static tSpan* intersectionSpans(Rect const* s1, Rect const* e1, Rect const* s2, Rect const* e2,
                                    tSpan* out) noexcept
    {
        for (std::int32_t const left2 = s2->left; s1 != e1 && s1->right <= left2;)
            ++s1;
        for (std::int32_t const left1 = s1 != e1 ? s1->left : INT32_MAX; s2 != e2 && s2->right <= left1;)
            ++s2;
        while (s1 != e1 && s2 != e2) {
            std::int32_t const left = std::max(s1->left, s2->left);
            std::int32_t const right = std::min(s1->right, s2->right);
            if (left < right)
                *out++ = {left, right};
            std::int32_t const r1 = s1->right;
            std::int32_t const r2 = s2->right;
            s1 += r1 <= r2;
            s2 += r2 <= r1;
        }
        return out;
    }

    tFlatRegion& m_out;
    tSpan* m_pSpans;     // the first span
    tSpan* m_pBegin;     // the first span of the band being gathered
    tSpan* m_pSpanLimit; // the end of the room for spans
    tBand* m_pBands;     // the first band
    tBand* m_pBand;      // the entry of the next band
    tBand* m_pBandLimit; // the end of the room for bands
};

// Sweeps down both operands band by band: rows only one operand covers are
// kept from the operand whose keep flag is set, rows both cover are combined
// by the rule. The result is written to out's items at the end, reusing the
// spare items (out's former items) first.
//
// The function starts on a 256-byte boundary. Shifting the code in steps of
// 64 bytes over 4 KB puts its start at four places, 64 bytes apart, relative
// to a 256-byte boundary; at one of them (0xa0 past the boundary) its loops ran
// about a quarter slower, and where the linker puts it changes with every
// build. Aligned to the boundary it measured fast at every shift, and it is in
// the same place relative to those boundaries in every build.
__attribute__((aligned(256))) void Region::operation(Region& out, Region const& a, Region const& b,
                                                     eOverlapRule rule, bool keepA, bool keepB,
                                                     DETAIL::CountedListImpl<Rect> const& spare)
{
    tScratch& s = scratch();
    readOperands(a, b, s.a, s.b);
    BandWriter writer(s.out);
    // The current band of each operand, as the entry of its first rectangle;
    // the next entry is the band's end.
    Rect const* const* b1 = s.a.starts.data();
    Rect const* const* b2 = s.b.starts.data();
    Rect const* const* const end1 = b1 + s.a.bandCount;
    Rect const* const* const end2 = b2 + s.b.bandCount;

    std::int32_t ybot = std::min(b1[0]->top, b2[0]->top);
    while (b1 != end1 && b2 != end2) {
        Rect const* const s1 = b1[0];
        Rect const* const e1 = b1[1];
        Rect const* const s2 = b2[0];
        Rect const* const e2 = b2[1];
        std::int32_t const top1 = s1->top;
        std::int32_t const top2 = s2->top;
        std::int32_t const bottom1 = s1->bottom;
        std::int32_t const bottom2 = s2->bottom;
        std::int32_t ytop;
        if (top1 < top2) {
            if (keepA)
                writer.keep(s1, e1, std::max(top1, ybot), std::min(bottom1, top2));
            ytop = top2;
        } else if (top2 < top1) {
            if (keepB)
                writer.keep(s2, e2, std::max(top2, ybot), std::min(bottom2, top1));
            ytop = top1;
        } else {
            ytop = top1;
        }

        ybot = std::min(bottom1, bottom2);
        if (ybot > ytop)
            writer.overlap(rule, s1, e1, s2, e2, ytop, ybot);

        b1 += bottom1 == ybot;
        b2 += bottom2 == ybot;
    }

    if (b1 != end1 && keepA)
        writer.keepRest(b1, end1, ybot);
    else if (b2 != end2 && keepB)
        writer.keepRest(b2, end2, ybot);
    writer.finish();
    out.writeBands(s.out, spare.m_pFirst, spare.m_count);
}

namespace {

// The item's rectangle becomes the span's left and right with the rows top
// and bottom. One 8-byte load, one interleave and one 16-byte store where
// SSE2 is available.
inline void setRect(Item* item, tSpan const* span, std::int32_t top, std::int32_t bottom) noexcept
{
#if defined(__SSE2__)
    // The interleave gives left, top, right, bottom: the order of Rect's
    // fields, with a span's left and right next to each other.
    static_assert(sizeof(tSpan) == 8 && sizeof(Rect) == 16);
    static_assert(offsetof(tSpan, left) == 0 && offsetof(tSpan, right) == 4);
    static_assert(offsetof(Rect, left) == 0 && offsetof(Rect, top) == 4 && offsetof(Rect, right) == 8 &&
                  offsetof(Rect, bottom) == 12);
    __m128i const leftRight = _mm_loadl_epi64(reinterpret_cast<__m128i_u const*>(span));
    __m128i const rows = _mm_unpacklo_epi32(_mm_cvtsi32_si128(top), _mm_cvtsi32_si128(bottom));
    _mm_storeu_si128(reinterpret_cast<__m128i_u*>(&item->m_data), _mm_unpacklo_epi32(leftRight, rows));
#else
    item->m_data = Rect(span->left, top, span->right, bottom);
#endif
}

} // namespace

// Writes the bands to this region's (empty) list: the spare items first (the
// spareCount items from spare on), in their order, so that their links stay
// as they are, then new items; spare items left over are released. Sets the
// extents.
void Region::writeBands(tFlatRegion const& flat, Item* spare, std::uint32_t spareCount)
{
    tBand const* const bands = flat.bands.data();
    std::uint32_t const count = bands[flat.bandCount].first;
    std::uint32_t reuse = std::min(count, spareCount);
    Item* first = spare;
    Item* tail = nullptr;
    std::int32_t minLeft = INT32_MAX;
    std::int32_t maxRight = INT32_MIN;
    for (std::uint32_t k = 0; k < flat.bandCount; ++k) {
        std::int32_t const top = bands[k].top;
        std::int32_t const bottom = bands[k].bottom;
        tSpan const* s = flat.begin(bands + k);
        tSpan const* const e = flat.end(bands + k);
        // The spans of a band are in left order.
        minLeft = std::min(minLeft, s->left);
        maxRight = std::max(maxRight, e[-1].right);
        std::uint32_t const n = std::min(std::uint32_t(e - s), reuse);
        reuse -= n;
        for (tSpan const* const reused = s + n; s != reused; ++s) {
            setRect(spare, s, top, bottom);
            tail = spare;
            spare = nextItem(spare);
        }
        for (; s != e; ++s) {
            Item* item = allocItem(Rect(s->left, top, s->right, bottom));
            item->m_pPrev = tail;
            if (tail)
                tail->m_pNext = item;
            else
                first = item;
            tail = item;
        }
    }
    if (tail)
        tail->m_pNext = nullptr;
    else
        first = nullptr;
    while (spare) {
        Item* next = spare->m_pNext;
        releaseItem(spare);
        spare = next;
    }
    m_list.m_pFirst = first;
    m_list.m_pLast = tail;
    m_list.m_count = count;
    m_extents = tail ? Rect(minLeft, first->m_data.top, maxRight, tail->m_data.bottom) : Rect();
}

DETAIL::CountedListImpl<Rect> Region::detachItems() noexcept
{
    DETAIL::CountedListImpl<Rect> items = m_list;
    m_list = DETAIL::CountedListImpl<Rect>();
    return items;
}

// Runs the band operation into result: a union keeps the parts of either
// operand outside the other, an intersection drops them. A result that is an
// operand is written through a temporary; otherwise its items are reused.
void Region::operationInto(Region& result, Region const& a, Region const& b, eOverlapRule rule)
{
    bool const keep = rule == eUnion;
    if (&result == &a || &result == &b) {
        Region tmp;
        operation(tmp, a, b, rule, keep, keep, DETAIL::CountedListImpl<Rect>());
        result.expropriate(tmp);
        return;
    }
    DETAIL::CountedListImpl<Rect> const spare = result.detachItems();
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

GP_REGION_INLINE bool Region::checkTrivials(Rect const& rect) noexcept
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
GP_REGION_INLINE Region::Item* Region::splitBandAbove(Item* bandStart, std::int32_t y)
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
GP_REGION_INLINE Region::Item* Region::mergeRectInBand(Item* bandStart, std::int32_t left, std::int32_t right)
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
GP_REGION_INLINE Region::Item* Region::mergePreviousBand(Item* previousBand, Item* band) noexcept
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
GP_REGION_INLINE Region::Item* Region::setSingleBandItemTop(Item* previousBand, Item* band, std::int32_t top) noexcept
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
GP_REGION_INLINE Region::Item* Region::insertRectBeforeCurrentBand(Item* previousBand, Item* band, Rect const& part)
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

} // namespace BV::GP
