#pragma once
// Start and stop of the widget toolkit.

namespace BV::BWL {

class Lib
{
public:
    // Starts the toolkit after the foundation and the platform layer; false
    // (and everything stopped again) when a step fails.
    static bool init();
    static void deInit();

    static bool s_bInitialized;
};

} // namespace BV::BWL
