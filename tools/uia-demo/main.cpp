// The platform layer on its own: the start-up sequence with a module, an
// application with the menu bar (application menu with About and Quit, a
// "Demo" menu with shortcuts), and a window that paints a test picture at
// the display's scale, follows the mouse and prints the events it gets.
//
//     uia-demo            (Ctrl+Q, the Quit item or the close button end it)

#include "GP/Lib.h"
#include "GP/ResourceStorage.h"
#include "UIA/AppModule.h"
#include "UIA/Application.h"
#include "UIA/ApplicationInstanceSingleton.h"
#include "UIA/DeviceContext.h"
#include "UIA/GTK/Binding.h"
#include "UIA/InputEvents.h"
#include "UIA/Keys.h"
#include "UIA/Lib.h"
#include "UIA/Menu.h"
#include "UIA/Picture.h"
#include "UIA/Window.h"

#include <cmath>
#include <cstdio>

namespace UIA = BV::UIA;
namespace GP = BV::GP;

namespace {

// Command ids shared by the Demo menu items built in DemoApp::init and the kEventCommand branch of
// DemoWindow::onEvent, so each item reaches its handler.
enum : std::int32_t
{
    kCommandInvert = 41000,
    kCommandReset = 41001,
};

// The window: a test picture (gradient, one-pixel checkerboard, colour bars,
// a frame) with a bar that the master timer moves and a cross where the
// mouse was pressed.
class DemoWindow : public UIA::StandaloneWindow
{
public:
    // Events handled here return true and stop. Those that end in break, such as window
    // destruction, key-down and unknown commands, also go to StandaloneWindow::onEvent, so the
    // base class still sees them.
    bool onEvent(unsigned id, UIA::EventData* data) override
    {
        switch (id) {
        case UIA::kEventWindowCreated:
            // The handle is kept so kEventWindowDestroyed can kill the timer; each tick then
            // arrives as kEventTimer.
            m_timer = setEventTimer(0, 0);
            return true;
        case UIA::kEventWindowDestroyed:
            killEventTimer(m_timer);
            m_timer = nullptr;
            // break rather than return, so the base class also processes the destruction after the
            // timer is gone.
            break;
        case UIA::kEventTimer:
            // The phase cycles through 0..99, and paint uses it as a percentage of the moving
            // bar's travel.
            m_phase = (m_phase + 1) % 100;
            invalidate();
            return true;
        case UIA::kEventWindowPaint:
            paint(*static_cast<UIA::PaintEventData*>(data)->deviceContext);
            return true;
        case UIA::kEventMouseButton: {
            auto* b = static_cast<UIA::MouseButtonEventData*>(data);
            std::printf("mouse button %d state %d at (%d, %d) modifiers %08x\n", b->button, b->state,
                        b->position.x, b->position.y, b->modifiers);
            // Any state other than released moves the mark and repaints, so a press sets the cross
            // and the release is only printed.
            if (b->state != UIA::kMouseButtonReleased) {
                m_mark = b->position;
                invalidate();
            }
            return true;
        }
        case UIA::kEventMouseWheel: {
            auto* w = static_cast<UIA::MouseWheelEventData*>(data);
            std::printf("wheel axis %d delta %d\n", w->axis, w->delta);
            return true;
        }
        case UIA::kEventKeyDown: {
            auto* k = static_cast<UIA::KeyEventData*>(data);
            std::printf("key down %08x scan %08x%s\n", k->key, k->scan, k->first ? "" : " (repeat)");
            // Only printed; break passes the key on to the base class.
            break;
        }
        case UIA::kEventTextInsert:
            std::printf("text \"%s\"\n", static_cast<UIA::TextEventData*>(data)->text.c_str());
            return true;
        case UIA::kEventCommand:
            if (static_cast<UIA::CommandEventData*>(data)->command == kCommandInvert) {
                m_inverted = !m_inverted;
                invalidate();
                return true;
            }
            if (static_cast<UIA::CommandEventData*>(data)->command == kCommandReset) {
                // (-1, -1) means no mark: paint draws the cross only when m_mark.x >= 0.
                m_mark = GP::Point(-1, -1);
                invalidate();
                return true;
            }
            break;
        default:
            break;
        }
        return UIA::StandaloneWindow::onEvent(id, data);
    }

private:
    // Rebuilds the whole picture in device pixels on each paint. The window size is in points and
    // is multiplied by the backing scale, so 400x240 at scale 2 gives an 800x480 picture. The
    // fixed-size elements use the integer scale s.
    void paint(UIA::DeviceContext& dc)
    {
        float const scale = dc.getBackingScaleFactor();
        GP::Point const size = getSize(true);
        int const w = int(std::lround(size.x * scale)), h = int(std::lround(size.y * scale));
        // Nothing is drawn for an empty window or when the picture cannot take the size.
        if (w <= 0 || h <= 0 || !m_picture.setSize(w, h))
            return;
        // Gradient: red grows with x and green with y, both in 0..254 since x < w and y < h. Blue
        // is fixed at 0x60 and alpha is opaque. At x = 200 of w = 400, red is 200 * 255 / 400 =
        // 127.
        for (int y = 0; y < h; ++y) {
            std::uint32_t* row = m_picture.getRow(y);
            for (int x = 0; x < w; ++x)
                row[x] = 0xFF000000u | (std::uint32_t(x * 255 / w) << 16) |
                         (std::uint32_t(y * 255 / h) << 8) | 0x60;
        }
        // Truncation: a scale of 1.5 gives s = 1, so the patterns keep their 1x layout while the
        // gradient fills the full scaled size.
        int const s = int(scale);
        // One device pixel checkerboard: sharp only when nothing is scaled.
        for (int y = 10 * s; y < 50 * s && y < h; ++y)
            for (int x = 10 * s; x < 50 * s && x < w; ++x)
                m_picture.getRow(y)[x] = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
        std::uint32_t const bars[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                      0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
        // Six bars, each 20 units wide, side by side from x = 60, so bar 2 spans 100..120 units,
        // times s.
        for (int i = 0; i < 6; ++i)
            m_picture.fillArea((60 + i * 20) * s, 10 * s, 20 * s, 40 * s, bars[i]);
        // The travel is w - 10 * s so the 10-unit bar stays inside. At w = 400, s = 1 and phase
        // 99, x = 99 * 390 / 100 = 386, and the bar ends at 396.
        m_picture.fillArea(m_phase * (w - 10 * s) / 100, h - 12 * s, 10 * s, 8 * s, 0xFFFFFFFFu);
        if (m_mark.x >= 0) {
            // The cross is 17 units long: 8 on each side of the mark plus its centre pixel. The
            // mark is in points, so it is scaled by s.
            m_picture.drawLineH((m_mark.x - 8) * s, m_mark.y * s, 17 * s, 0xFFFF8000u);
            m_picture.drawLineV(m_mark.x * s, (m_mark.y - 8) * s, 17 * s, 0xFFFF8000u);
        }
        m_picture.drawRectangle(0, 0, w, h, 0xFF202020u);
        // Inversion comes last so that it covers everything drawn before it, the frame included.
        if (m_inverted)
            m_picture.invertArea(0, 0, w, h);
        dc.updateFromPicture(m_picture, false);
    }

    // Kept between paints and resized on each paint through setSize.
    UIA::Picture m_picture;
    UIA::HEventTimer m_timer = nullptr;
    GP::Point m_mark{-1, -1};
    int m_phase = 0;
    bool m_inverted = false;
};

class DemoApp : public UIA::Application
{
public:
    bool init() override
    {
        setApplicationTitle("UIA Demo");
        if (!UIA::Application::init())
            return false;
        // The check comes after the base init. The instance key is passed as it stands.
        if (UIA::ApplicationInstanceSingleton::hasConflictingInstance("QDQ7-uia-demo"))
            return false; // a second instance ends silently
        UIA::HMenuBar bar;
        bar.create();
        UIA::HPopupMenu demo;
        demo.create(0);
        demo.insertCommandAt(-1, "&Invert Colours", kCommandInvert, 0, UIA::kModifierCommand | 'I');
        demo.insertCommandAt(-1, "&Remove Mark", kCommandReset, 0,
                             UIA::kModifierCommand | UIA::kKeyBackspace);
        bar.insertSubMenuAt(-1, "&Demo", demo);
        setMenu(bar);

        // setAutoDelete(true) leaves the window's lifetime to the window itself, so init keeps no
        // pointer to it.
        auto* window = new DemoWindow;
        window->setAutoDelete(true);
        UIA::Window::CreateData data;
        data.setTitle("UIA Demo");
        data.rect = GP::Rect(0, 0, 400, 240);
        data.validFields |= UIA::kCreateHasSize;
        window->create(data);
        window->show(true);
        return true;
    }
    bool onEvent(unsigned id, UIA::EventData* data) override
    {
        // About is answered here and consumed. A quit request is only logged and then passed on,
        // so the base class decides it.
        if (id == UIA::kEventCommand &&
            static_cast<UIA::CommandEventData*>(data)->command == UIA::kCommandAbout) {
            std::printf("About: the platform layer's demonstration program\n");
            return true;
        }
        if (id == UIA::kEventQuitRequest)
            std::printf("quit requested\n");
        return UIA::Application::onEvent(id, data);
    }
};

class DemoModule : public UIA::AppModule
{
public:
    bool init() override
    {
        // The libraries start before the application is attached; deInit undoes this in reverse
        // order.
        GP::Lib::init(GP::makeFourCharCode("UIAD"), "UIA Demo");
        UIA::Lib::init();
        return attachApplication(new DemoApp);
    }
    void deInit(bool) override
    {
        // Teardown runs in the reverse order of init: the application first, then UIA, then GP.
        destroyApplication();
        UIA::Lib::deInit();
        GP::Lib::deInit();
        std::printf("terminated\n");
        // Flushed so "terminated" shows up even when stdout is a pipe.
        std::fflush(stdout);
    }
};

// The module instance is constructed during static initialisation, before main runs; main does not
// name it.
DemoModule theDemoModule;

} // namespace

int main(int argc, char** argv)
{
    // Line buffering makes each printed event appear at once, even when the output is piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return BV::UIA::GTK::runApplication(argc, argv);
}
