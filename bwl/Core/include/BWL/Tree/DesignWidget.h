#pragma once
// The list of every pane alive in the process.

#include <vector>

namespace BV::BWL {

class Pane;

class DesignWidget
{
public:
    // In the order of construction.
    static std::vector<Pane*> s_ActivePanes;

    static void paneCreated(Pane* pane);
    static void paneDestroyed(Pane* pane);
};

} // namespace BV::BWL
