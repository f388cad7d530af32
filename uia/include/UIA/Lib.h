#pragma once
// Start and stop of the platform layer.

namespace BV::UIA {

class Lib
{
public:
    // Key tables, menus, windows, cursors, asynchronous events; all undone
    // when one step fails.
    static bool init();
    static void deInit();

    static bool s_bInitialized;
    // Wheel sensitivities (horizontal, vertical) applied to the platform's
    // scroll deltas before scaling to MouseWheelEventData::getDeltaUnit().
    static double s_fScrollSensX;
    static double s_fScrollSensY;
    // Windows paint at the display's backing scale (sharp on high-resolution
    // displays); off, every window paints at scale 1.
    static bool s_bHighResolution;
};

} // namespace BV::UIA
