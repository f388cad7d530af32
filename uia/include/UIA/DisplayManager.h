#pragma once
// The list of displays, rebuilt one second after the platform reports a
// change (then the application gets kEventDisplaysChanged).

#include "GP/Rect.h"

#include <vector>

namespace BV::UIA {

struct Display
{
    GP::Rect bounds;             // desktop coordinates
    GP::Rect workArea;           // the part not covered by panels and docks
    bool highResolution = false; // scale factor differs from 1 by more than 0.001
    bool valid = true;

    // Orders displays by top (vertical layout) or by left.
    struct tSorter
    {
        bool vertical = false;
        bool operator()(Display const& a, Display const& b) const
        {
            return vertical ? a.bounds.top < b.bounds.top : a.bounds.left < b.bounds.left;
        }
    };
};

class DisplayManager
{
public:
    // Once: registers for display changes and builds the list; true when the
    // list is not empty.
    static bool init();
    static void deInit();
    static void onDisplayChange();
    static void detectVerticalLayout();

    static std::vector<Display> s_collDisplays;
    static GP::Rect s_rectDisplayBounds; // union of all display bounds
    static bool s_bVerticalDisplays;
};

} // namespace BV::UIA
