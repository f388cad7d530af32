/*
 * Builds the close-button message, WM_PROTOCOLS carrying WM_DELETE_WINDOW, and sends it to the
 * window directly.
 */
#include "CloseRequest.h"

#include <X11/Xlib.h>

namespace testsupport {

void sendCloseRequest(void* display, unsigned long window)
{
    Display* d = static_cast<Display*>(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // The flush sends the event now, not at a later Xlib call.
    XSendEvent(d, window, False, NoEventMask, &event);
    XFlush(d);
}

} // namespace testsupport
