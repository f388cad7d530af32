// What a window manager sends when the user presses a window's close button:
// a WM_DELETE_WINDOW client message. (Kept apart: Xlib's macros clash with
// the test framework's names.)

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace uiatest {

void pressCloseButton(unsigned long window)
{
    Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
}

bool isX11Display()
{
    return GDK_IS_X11_DISPLAY(gdk_display_get_default());
}

} // namespace uiatest
