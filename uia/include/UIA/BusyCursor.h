#pragma once
// Shows the busy cursor in every window of the application for the lifetime
// of the object, in place of the windows' own cursors, which come back when
// it ends. For code that holds the main thread for a bounded time (a device
// that re-enumerates, a worker being joined), during which no event is
// handled: the cursor is on screen before the wait begins. Main thread only;
// guards may nest.

namespace BV::UIA {

class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(BusyCursor const&) = delete;
    BusyCursor& operator=(BusyCursor const&) = delete;

private:
    void* m_previous = nullptr; // the busy cursor of an enclosing guard
    bool m_shown = false;
};

} // namespace BV::UIA
