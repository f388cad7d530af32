/*
 * Maps standard cursor numbers to platform cursors. init creates one platform cursor per table
 * entry through the platform binding. getStdCursor hands them out by number, and deInit releases
 * them. setSystemCursor forwards to the binding, where null means the default cursor. Repeated
 * init calls create nothing more, and deInit acts only after init.
 */
#include "UIA/CursorManager.h"

#include "UIA/PlatformBinding.h"

namespace BV::UIA {

std::array<void*, CursorManager::kNumStdCursors> CursorManager::s_hStdCursors{};

namespace {

// The platform cursor of each standard cursor number.
constexpr DETAIL::ePlatformCursor kStdCursorTable[CursorManager::kNumStdCursors] = {
    DETAIL::kCursorArrow,           // 0
    DETAIL::kCursorCrosshair,       // 1
    DETAIL::kCursorOpenHand,        // 2
    DETAIL::kCursorIBeam,           // 3
    DETAIL::kCursorNotAllowed,      // 4
    DETAIL::kCursorCrosshair,       // 5
    DETAIL::kCursorCrosshair,       // 6
    DETAIL::kCursorResizeUpDown,    // 7
    DETAIL::kCursorCrosshair,       // 8
    DETAIL::kCursorResizeLeftRight, // 9
    DETAIL::kCursorResizeUp,        // 10
    DETAIL::kCursorArrow,           // 11
    DETAIL::kCursorInvisible,       // 12
    DETAIL::kCursorPointingHand,    // 13
    DETAIL::kCursorClosedHand,      // 14
    DETAIL::kCursorDragCopy,        // 15
    DETAIL::kCursorDragLink,        // 16
    DETAIL::kCursorBusy,            // 17
};

// Records whether the standard cursors exist, so a second init does not create them twice and
// deInit without init releases nothing.
bool s_bInit = false;

} // namespace

bool CursorManager::init()
{
    if (!s_bInit) {
        s_bInit = true;
        registerDefaultCursors();
    }
    return true;
}

void CursorManager::deInit()
{
    if (!s_bInit)
        return;
    destroyDefaultCursors();
    s_bInit = false;
}

void CursorManager::registerDefaultCursors()
{
    DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding();
    for (int i = 0; i < kNumStdCursors; ++i)
        s_hStdCursors[i] = binding ? binding->createStandardCursor(kStdCursorTable[i]) : nullptr;
}

void CursorManager::destroyDefaultCursors()
{
    DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding();
    for (auto& cursor : s_hStdCursors) {
        if (cursor && binding)
            binding->releaseCursor(cursor);
        // Entries are cleared even without a binding, so no released handle is handed out after
        // deInit.
        cursor = nullptr;
    }
}

void CursorManager::setSystemCursor(void* platformCursor)
{
    if (DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding())
        binding->setSystemCursor(platformCursor);
}

void CursorManager::resetSystemCursor()
{
    setSystemCursor(nullptr);
}

void* CursorManager::getStdCursor(int index)
{
    // Numbers outside 0 to kNumStdCursors - 1, such as -1, answer null.
    return index >= 0 && index < kNumStdCursors ? s_hStdCursors[index] : nullptr;
}

} // namespace BV::UIA
