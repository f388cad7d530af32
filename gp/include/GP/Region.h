#pragma once
// An area made of rectangles, in the y-x banded form: items ordered by top
// and then left; items with the same top form a band with one bottom; bands do
// not overlap; the items of a band neither overlap nor touch. A region with no
// item or exactly one item and non-empty extents is "simple" (exactly its
// extents); one with empty extents is empty (extents all 0).
//
// All items of all regions come from one process-wide pool (s_heap), set up
// by Region::init() and released by the last Region::deInit(); the widget
// library calls both. Regions are not thread-safe; the pool is.

#include "GP/Point.h"
#include "GP/Rect.h"
#include "GP/RegularAllocator.h"

#include <cstdint>
#include <vector>

namespace BV::GP {

namespace DETAIL {

template<class T>
struct ListItem
{
    ListItem* m_pPrev;
    ListItem* m_pNext;
    T m_data;
};

template<class T>
struct ListBase
{
    ListItem<T>* m_pFirst = nullptr;
    ListItem<T>* m_pLast = nullptr;
};

// A list that owns its items (released to the region pool).
template<class T>
struct OwnerListImpl : ListBase<T>
{};

template<class T>
struct CountedListImpl : OwnerListImpl<T>
{
    std::uint32_t m_count = 0;
};

// The band operation's working arrays (defined with the operation).
struct tFlatRegion;

} // namespace DETAIL

class Region
{
public:
    using Item = DETAIL::ListItem<Rect>;

    // The shared item pool: first packet 8192 items, doubling, at most
    // 6,710,886 items per packet.
    static DETAIL::RegularAllocatorBase s_heap;
    static int s_iInitCnt;
    static void init();
    static void deInit();

    Region() noexcept = default;
    // The simple region of the rectangle (empty when it is empty).
    explicit Region(Rect const& rect) noexcept;
    Region(Region const& other);
    Region(Region&& other) noexcept;
    Region& operator=(Region const& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    bool isEmpty() const noexcept { return m_extents.isEmpty(); }
    bool isSimple() const noexcept { return !isEmpty() && m_list.m_pFirst == m_list.m_pLast; }
    Rect const& getExtents() const noexcept { return m_extents; }
    std::uint32_t getItemCount() const noexcept { return m_list.m_count; }
    Item const* getFirstItem() const noexcept { return m_list.m_pFirst; }
    Item const* getLastItem() const noexcept { return m_list.m_pLast; }
    // The rectangles that make up the region (the extents when simple).
    std::vector<Rect> getRects() const;
    bool contains(Point p) const noexcept;
    // Becomes empty.
    void clear() noexcept;
    // Becomes the simple region of the rectangle.
    void set(Rect const& rect) noexcept;

    void copyTo(Region& target) const;
    void expropriate(Region& source) noexcept;

    // result = a u b; result may be a or b.
    static void add(Region& result, Region const& a, Region const& b);
    // result = a n b; result may be a or b.
    static void intersect(Region& result, Region const& a, Region const& b);
    void intersect(Rect const& rect);
    // this = this u rect, updated in place.
    void addFast(Rect const& rect);
    void moveBy(std::int32_t dx, std::int32_t dy) noexcept;

    enum eTestResult : int
    {
        eInside = 0,  // the rectangle lies completely inside the region
        eOutside = 1, // the rectangle is empty or does not touch the region
        ePartly = 2,
    };
    int testRect(Rect const& rect) const noexcept;
    // The next item after item (from the first when null) that overlaps the
    // rectangle, or null.
    Item const* getNextIntersectingRect(Item const* item, Rect const& rect) const noexcept;

    // Same pixels covered.
    bool operator==(Region const& other) const;

    // Iterates over the region's rectangles within a query rectangle, each
    // clipped to the query and shifted by minus the origin:
    //     for (Region::const_intersector it(region, clip, origin); !it.done(); it.next())
    //         paint(it.rect());
    class const_intersector
    {
    public:
        enum eState : int
        {
            eStateYielding = 1,
            eStateDone = 2,
        };
        const_intersector(Region const& region, Rect const& query, Point origin = {}) noexcept;
        bool done() const noexcept { return m_state == eStateDone; }
        int state() const noexcept { return m_state; }
        Rect const& rect() const noexcept { return m_rect; }
        void next() noexcept;

    private:
        enum eMode : int
        {
            eModeSimple,
            eModeAll,
            eModeSearch,
        };
        void yield(Rect const& r) noexcept;

        Region const& m_region;
        Rect m_query;
        Point m_origin;
        Item const* m_pItem = nullptr;
        Rect m_rect;
        int m_mode = eModeSimple;
        int m_state = eStateDone;
    };

private:
    static Item* allocItem(Rect const& r);
    static void releaseItem(Item* item) noexcept;
    void releaseItems() noexcept;
    void appendItem(Item* item) noexcept;
    void pushBack(Rect const& r);
    void insertBefore(Item* pos, Rect const& r); // pos null: at the end
    void unlink(Item* item) noexcept;

    enum eOverlapRule
    {
        eUnion,
        eIntersection,
    };
    // Gathers the result of operation() band by band.
    class BandWriter;
    static void operation(Region& result, Region const& a, Region const& b, eOverlapRule rule, bool keepA,
                          bool keepB, DETAIL::CountedListImpl<Rect> const& spare);
    void writeBands(DETAIL::tFlatRegion const& flat, Item* spare, std::uint32_t spareCount);
    static void operationInto(Region& result, Region const& a, Region const& b, eOverlapRule rule);
    DETAIL::CountedListImpl<Rect> detachItems() noexcept;
    // addFast's coalescing of a changed band with the band directly above it.
    Item* mergePreviousBand(Item* previousBand, Item* band) noexcept;
    Item* lastItemEndingAtOrAbove(std::int32_t y) const noexcept;

    // addFast steps.
    bool checkTrivials(Rect const& rect) noexcept;
    void mergeInBands(Rect const& rect);
    Item* insertRectBeforeCurrentBand(Item* previousBand, Item* band, Rect const& part);
    Item* setSingleBandItemTop(Item* previousBand, Item* band, std::int32_t top) noexcept;
    Item* mergeRectInBand(Item* bandStart, std::int32_t left, std::int32_t right);
    Item* splitBandAbove(Item* bandStart, std::int32_t y);

    DETAIL::CountedListImpl<Rect> m_list;
    Rect m_extents;
};

// The clip iteration is defined here: a painting loop over the rectangles
// then keeps the iterator's state in registers, and the next item's search
// does not wait for the current item to be stored and loaded again through a
// call.

inline Region::Item const* Region::getNextIntersectingRect(Item const* item, Rect const& rect) const noexcept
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

inline Region::const_intersector::const_intersector(Region const& region, Rect const& query,
                                                    Point origin) noexcept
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

inline void Region::const_intersector::yield(Rect const& r) noexcept
{
    m_rect = r.intersection(m_query).offsetBy(-m_origin.x, -m_origin.y);
    m_state = eStateYielding;
}

inline void Region::const_intersector::next() noexcept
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
