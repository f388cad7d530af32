#pragma once
// The base of each concrete widget type T: an optional painter that onPaint
// calls and an optional hook that onChildsAligned calls, both installed by
// the type's style operations.

#include "BWL/Tree/Widget.h"

#include <functional>

namespace BV::BWL {

template<class T>
class WidgetTemplate : public Widget
{
public:
    using Painter = std::function<void(T const&, PaintContext&)>;
    using ChildsAlignedHook = std::function<void(T&)>;

    void onPaint(PaintContext& context) override
    {
        if (m_painter)
            m_painter(static_cast<T const&>(*this), context);
    }
    void onChildsAligned() override
    {
        if (m_childsAligned)
            m_childsAligned(static_cast<T&>(*this));
    }

    void setPainter(Painter painter) { m_painter = std::move(painter); }
    Painter const& getPainter() const noexcept { return m_painter; }
    void setChildsAlignedHook(ChildsAlignedHook hook) { m_childsAligned = std::move(hook); }
    ChildsAlignedHook const& getChildsAlignedHook() const noexcept { return m_childsAligned; }

private:
    Painter m_painter;
    ChildsAlignedHook m_childsAligned;
};

} // namespace BV::BWL
