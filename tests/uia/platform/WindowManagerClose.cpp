// What a window manager sends when the user presses a window's close button,
// sent on GTK's own X connection. (Kept apart: Xlib's macros clash with the
// test framework's names.)

#include "CloseRequest.h"

#include <gdk/gdkx.h>

namespace uiatest {

void pressCloseButton(unsigned long window)
{
    testsupport::sendCloseRequest(gdk_x11_display_get_xdisplay(gdk_display_get_default()), window);
}

bool isX11Display()
{
    return GDK_IS_X11_DISPLAY(gdk_display_get_default());
}

} // namespace uiatest
