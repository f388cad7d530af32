#pragma once
// Start and stop of the widget toolkit, and its process-wide settings.

#include <memory>

namespace BV::BWL {

class ManagerContainer;

class Lib
{
public:
    // Starts the toolkit after the foundation and the platform layer: the
    // region allocator and the process-wide ManagerContainer. A second init
    // without deInit is a programming error (an assertion).
    static bool init();
    // Destroys the container and stops the region allocator.
    static void deInit();

    // The container made by init, or null.
    static ManagerContainer* getManagerContainer() noexcept;

    // Settings, all false at start.
    // Look for a "skin" directory beside the program or in the working
    // directory before the program's resources (read on the container's first
    // lookup).
    static void setSearchSkinDirectory(bool search) noexcept { s_bSearchSkinDirectory = search; }
    static bool getSearchSkinDirectory() noexcept { return s_bSearchSkinDirectory; }
    static void setUseLegacyAlphaCompositing(bool legacy) noexcept { s_bUseLegacyAlphaCompositing = legacy; }
    static bool isSetUseLegacyAlphaCompositing() noexcept { return s_bUseLegacyAlphaCompositing; }
    // The hinting flag of the default font.
    static void setFontHintingEnabled(bool enabled) noexcept { s_bFontHinting = enabled; }
    static bool isFontHintingEnabled() noexcept { return s_bFontHinting; }

    static bool s_bInitialized;

private:
    static bool s_bSearchSkinDirectory;
    static bool s_bUseLegacyAlphaCompositing;
    static bool s_bFontHinting;
};

} // namespace BV::BWL
