/*
 * Keeps a static list of live panes: each Pane adds itself when constructed and removes itself
 * when destroyed.
 */
#include "BWL/Tree/DesignWidget.h"

#include <algorithm>

namespace BV::BWL {

std::vector<Pane*> DesignWidget::s_ActivePanes;

void DesignWidget::paneCreated(Pane* pane)
{
    s_ActivePanes.push_back(pane);
}

void DesignWidget::paneDestroyed(Pane* pane)
{
    std::erase(s_ActivePanes, pane);
}

} // namespace BV::BWL
