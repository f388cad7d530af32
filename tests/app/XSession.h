#pragma once
// The X display as a user sees it, from outside the program under test: its
// top-level windows, their pixels, and the close request a window manager
// sends. (Xlib stays inside XSession.cpp: its macros clash with the test
// framework's names.)

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qdq7test {

struct tTopLevel
{
    unsigned long id = 0;
    pid_t pid = 0; // _NET_WM_PID
    int x = 0, y = 0, width = 0, height = 0;
    bool popup = false; // override-redirect: menus and tooltips
};

// Pixels as 0xRRGGBB, rows contiguous.
struct tImage
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// True when `pid` is `ancestor` or one of its descendants.
bool isDescendant(pid_t pid, pid_t ancestor);

class XSession
{
public:
    XSession();
    ~XSession();
    XSession(XSession const&) = delete;
    XSession& operator=(XSession const&) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // The mapped top-level windows of the process and of its descendants.
    std::vector<tTopLevel> windowsOf(pid_t ancestor);

    // From now on, remembers every top-level window that gets mapped.
    void watchMaps();
    // The windows mapped since watchMaps() (their pid is 0 when they were
    // gone before they could be asked).
    std::vector<tTopLevel> mappedSinceWatch();

    // A rectangle of the window's pixels as the server shows them.
    bool capture(unsigned long window, int x, int y, int width, int height, tImage& image);

    // What a window manager's close button sends: WM_DELETE_WINDOW.
    void requestClose(unsigned long window);

    int screenWidth() const;
    int screenHeight() const;

private:
    bool describe(unsigned long window, tTopLevel& top);

    void* m_display = nullptr; // Display*
    std::vector<tTopLevel> m_mapped;
};

} // namespace qdq7test
