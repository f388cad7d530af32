/*
 * Wraps one connection to the default X display, opened with an error handler that ignores every X
 * error. windowsOf lists viewable top-level windows whose _NET_WM_PID is the given process or one
 * of its descendants, following parent links read from /proc. watchMaps must be called before
 * mappedSinceWatch, which collects root MapNotify events into m_mapped. capture reads a window
 * area as 24-bit pixels, and each member returns empty, zero or false when the display did not
 * open.
 */
#include "XSession.h"

#include "CloseRequest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qdq7test {

namespace {

// m_display is kept as void*; this turns it back into the Xlib type.
Display* dpy(void* display)
{
    return static_cast<Display*>(display);
}

// Windows may go away between the question and the answer.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Gives 0 when the stat file cannot be read or has no ')', which ends isDescendant's walk.
pid_t parentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: the fields after its ')' are "state ppid ...".
    std::size_t const end = text.rfind(')');
    if (end == std::string::npos)
        return 0;
    // The text after the last ')' starts with the state letter and then the parent pid.
    std::istringstream fields(text.substr(end + 1));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

} // namespace

bool isDescendant(pid_t pid, pid_t ancestor)
{
    // Walks up at most 64 parents and stops at pid 1 or below, so an ancestor of 1 or less never
    // matches; the process itself counts as its own descendant.
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (pid == ancestor)
            return true;
        pid = parentOf(pid);
    }
    return false;
}

XSession::XSession()
{
    XSetErrorHandler(ignoreErrors);
    m_display = XOpenDisplay(nullptr);
}

XSession::~XSession()
{
    if (m_display)
        XCloseDisplay(dpy(m_display));
}

bool XSession::describe(unsigned long window, tTopLevel& top)
{
    Display* d = dpy(m_display);
    XWindowAttributes attributes{};
    // A window gone since the tree was queried fails here; the error handler keeps that from
    // ending the process.
    if (!XGetWindowAttributes(d, window, &attributes))
        return false;
    top.id = window;
    top.x = attributes.x;
    top.y = attributes.y;
    top.width = attributes.width;
    top.height = attributes.height;
    // Override-redirect windows, such as menus and tooltips, are marked as popups and skipped by
    // mainWindow.
    top.popup = attributes.override_redirect;
    top.pid = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The pid stays 0 unless the property is exactly one 32-bit cardinal.
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        top.pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    // The fields are filled even for an unmapped window; only the return value says whether it is
    // viewable.
    return attributes.map_state == IsViewable;
}

std::vector<tTopLevel> XSession::windowsOf(pid_t ancestor)
{
    std::vector<tTopLevel> found;
    if (!m_display)
        return found;
    Display* d = dpy(m_display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Only direct children of the root window are examined.
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        tTopLevel top;
        if (describe(children[i], top) && top.pid > 0 && isDescendant(top.pid, ancestor))
            found.push_back(top);
    }
    if (children)
        XFree(children);
    return found;
}

void XSession::watchMaps()
{
    if (!m_display)
        return;
    Display* d = dpy(m_display);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    // Discarding the queue means only maps after this call are collected.
    XSync(d, True); // earlier events do not count
    m_mapped.clear();
}

std::vector<tTopLevel> XSession::mappedSinceWatch()
{
    if (!m_display)
        return {};
    Display* d = dpy(m_display);
    XSync(d, False);
    while (XPending(d)) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(d)) {
            tTopLevel top;
            top.id = event.xmap.window;
            // The result is ignored, so a window already unmapped is still recorded with its id.
            describe(event.xmap.window, top);
            m_mapped.push_back(top);
        }
    }
    return m_mapped;
}

bool XSession::capture(unsigned long window, int x, int y, int width, int height, tImage& image)
{
    if (!m_display || width <= 0 || height <= 0)
        return false;
    Display* d = dpy(m_display);
    XImage* shot = XGetImage(d, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!shot)
        return false;
    image.width = width;
    image.height = height;
    // Row-major: in a 627-wide image the pixel at column 3, row 1 is at index 630.
    image.rgb.resize(std::size_t(width) * std::size_t(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            image.rgb[std::size_t(row) * std::size_t(width) + std::size_t(column)] =
                std::uint32_t(XGetPixel(shot, column, row)) & 0xFFFFFFu;
    XDestroyImage(shot);
    return true;
}

void XSession::requestClose(unsigned long window)
{
    if (m_display)
        testsupport::sendCloseRequest(m_display, window);
}

int XSession::screenWidth() const
{
    return m_display ? DisplayWidth(dpy(m_display), DefaultScreen(dpy(m_display))) : 0;
}

int XSession::screenHeight() const
{
    return m_display ? DisplayHeight(dpy(m_display), DefaultScreen(dpy(m_display))) : 0;
}

} // namespace qdq7test
