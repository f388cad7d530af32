#pragma once
// The standard cursor table, indexed by the toolkit's standard cursor
// numbers, and the process-wide cursor.

#include <array>

namespace BV::UIA {

class CursorManager
{
public:
    enum : int
    {
        // The cursor shown while the main thread is held (see BusyCursor).
        kStdCursorBusy = 17,
        kNumStdCursors = 18,
    };

    static bool init();
    static void deInit();
    static void registerDefaultCursors();
    static void destroyDefaultCursors();
    // Null means the arrow.
    static void setSystemCursor(void* platformCursor);
    static void resetSystemCursor();
    // The platform cursor of a standard cursor number; null outside the table
    // or before init.
    static void* getStdCursor(int index);

    static std::array<void*, kNumStdCursors> s_hStdCursors;
};

} // namespace BV::UIA
