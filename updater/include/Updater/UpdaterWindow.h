#pragma once
// The updater's window: a toolkit window that, when asked to (see
// WidgetMap.h), writes where its named widgets are after every paint that
// moved one or changed the page.

#include "BWL/Tree/Window.h"
#include "UIA/Window.h"
#include "Updater/WidgetMap.h"

namespace BV {

class UpdaterWindow : public BWL::Window<UIA::StandaloneWindow>
{
public:
    explicit UpdaterWindow(WidgetMapWriter widgetMap) : m_widgetMap(std::move(widgetMap)) {}

protected:
    void paintWindow(GP::Region const& region, bool force) override
    {
        BWL::Window<UIA::StandaloneWindow>::paintWindow(region, force);
        if (!m_widgetMap.isEnabled())
            return;
        GP::Rect content, frame;
        getRect(content, true);
        getRect(frame, false);
        m_widgetMap.update(*this, content.topLeft() - frame.topLeft());
    }

private:
    WidgetMapWriter m_widgetMap;
};

} // namespace BV
