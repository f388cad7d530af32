#pragma once
// The updater application with its window on the headless binding, bound to
// the real upgrade logic on a simulated controller, and the user's steps the
// flow tables are made of.

#include "UpdaterTestSupport.h"

#include "BHL2/Sim/Scenario.h"
#include "BWL/Controls/Button.h"
#include "BWL/Controls/Label.h"
#include "BWL/Controls/MultilineLabel.h"
#include "BWL/Skin/Lib.h"
#include "GP/Message.h"
#include "QDQ7/QDQ7UpdaterConfig.h"
#include "QDQ7/QDQ7UpdaterUpgradeLogic.h"
#include "UIA/AppModule.h"
#include "UIA/ApplicationInstanceSingleton.h"
#include "UIA/HEADLESS/Binding.h"
#include "UIA/Lib.h"
#include "Updater/FirmwareUpdaterApp.h"
#include "Updater/SpinningProgressWheel.h"
#include "Updater/UpdateWizardMainWidget.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace BV::Testing {

using namespace std::chrono_literals;

// Keys by their evdev codes (US layout).
constexpr unsigned kKeyEscapeEvdev = 1;
constexpr unsigned kKeyReturnEvdev = 28;
constexpr unsigned kKeySpaceEvdev = 57;

enum eTarget
{
    kAction,
    kQuit,
    kAbout,
};

// The steps of a flow.
struct Click
{
    eTarget target;
};
// Two presses in quick succession, the second arriving after the first
// click's work is done (a double click, or an impatient user).
struct DoubleClick
{
    eTarget target;
};
struct Key
{
    unsigned evdev;
};
// A controller of the scenario is plugged in.
struct Plug
{
    char const* scenario;
};
// The controller is unplugged and comes back as the scenario describes.
struct PowerCycle
{
    char const* scenario;
};
// Ticks until the download's page is left (the worker runs in real time).
struct UntilDone
{
};
// The wizard shows this page now.
struct Expect
{
    int state;
};
// Switching into update mode answers success while the controller stays in
// its normal mode, so that the download is refused at its start.
struct RefuseStart
{
};
// Once the download has started, the controller is not found any more.
struct UnplugAfterDownload
{
};
using Step = std::variant<Click, DoubleClick, Key, Plug, PowerCycle, UntilDone, Expect, RefuseStart, UnplugAfterDownload>;

// What a page shows.
struct tPage
{
    int state;
    std::string text;
    std::string background; // of the info panel
    std::string icon;       // of the info icon
    std::string installedState; // "state" of the installed version; "" for none
    std::string action;
    bool actionShown;
    std::string quit;
    bool quitShown;
    std::string focus; // the button marked "hasFocus" = "true": "action" or "quit"
    std::string installed;
    std::string serial;
    std::string newest;
};

// A message box as the application asked for it.
struct tQuestion
{
    std::string text;
    GP::Message::eType type = GP::Message::eTypeOK;
    GP::Message::eButton defaultButton = GP::Message::eButtonNone;
    GP::Message::eIcon icon = GP::Message::eIconNone;
    std::optional<std::string> title; // none: the application's name

    bool operator==(tQuestion const&) const = default;
    friend std::ostream& operator<<(std::ostream& out, tQuestion const& q)
    {
        return out << '"' << q.text << "\" type " << q.type << " default " << q.defaultButton << " icon " << q.icon
                   << " title " << (q.title ? '"' + *q.title + '"' : std::string("none"));
    }
};

inline std::string testName(std::string const& text)
{
    std::string name;
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Points XDG_RUNTIME_DIR, while it lives, at a fresh private directory, so
// that the application's single-instance lock lies away from a running
// program's; the former value comes back when it goes.
class PrivateRuntimeDirectory
{
public:
    explicit PrivateRuntimeDirectory(std::string const& prefix)
        : m_dir(prefix)
    {
        if (char const* previous = std::getenv("XDG_RUNTIME_DIR"))
            m_previous = previous;
        ::setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
    }
    ~PrivateRuntimeDirectory()
    {
        if (m_previous)
            ::setenv("XDG_RUNTIME_DIR", m_previous->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    PrivateRuntimeDirectory(PrivateRuntimeDirectory const&) = delete;
    PrivateRuntimeDirectory& operator=(PrivateRuntimeDirectory const&) = delete;

private:
    testsupport::TempDir m_dir;
    std::optional<std::string> m_previous;
};

// The libraries the application needs, and the application the test makes.
class FlowModule : public UIA::AppModule
{
public:
    std::function<UIA::IApplication*()> make;

    bool init() override
    {
        UIA::Lib::init();
        BWL::Lib::init();
        return attachApplication(make());
    }
    void deInit(bool) override
    {
        destroyApplication();
        BWL::Lib::deInit();
        UIA::Lib::deInit();
    }
};

class WizardFixture : public SimControllerTest
{
protected:
    static constexpr char const* kProjectKey = "QDQ7Updater-flow-test";

    WizardFixture()
    {
        GP::Message::s_showMessageFunctor = [this](GP::CharSequence<char> const& text, GP::Message::eType type,
                                                   GP::Message::eButton defaultButton, GP::Message::eIcon icon,
                                                   char const* title) {
            ++m_questions;
            m_lastQuestion = {std::string(text.begin(), text.end()), type, defaultButton, icon,
                              title ? std::optional<std::string>(title) : std::nullopt};
            return m_answer;
        };
    }

    ~WizardFixture() override
    {
        UIA::Application::destroyAllWindows();
        // The worker never outlives the wizard's result cell.
        m_logic.reset();
        m_module.deInit(m_module.isInitialised());
        m_config.reset();
        UIA::ApplicationInstanceSingleton::release(kProjectKey);
        GP::Message::s_showMessageFunctor = nullptr;
    }

    // Plugs the scenario's controller (none for "none"), builds the record
    // (tweak may change it, and the steps RefuseStart and
    // UnplugAfterDownload do) and starts the application.
    void start(char const* scenario, std::vector<Step> const& steps,
               std::function<void(FirmwareUpdaterConfig&)> const& tweak = {})
    {
        plugScenario(scenario);
        m_logic = std::make_unique<QDQ7UpdaterUpgradeLogic>();
        m_config = createQDQ7UpdaterConfig(*m_logic);
        m_config->projectKey = kProjectKey;
        auto connect = m_config->connectInNormalMode;
        m_config->connectInNormalMode = [this, connect] {
            return m_downloadStarted && m_unplugAfterDownload ? false : connect();
        };
        auto perform = m_config->performUpdate;
        m_config->performUpdate = [this, perform](int& result) {
            m_downloadStarted = true;
            return perform(result);
        };
        for (Step const& step : steps)
            if (std::holds_alternative<RefuseStart>(step))
                m_config->resetIntoUpdateMode = [] { return true; };
        if (tweak)
            tweak(*m_config);
        m_module.make = [this] { return new FirmwareUpdaterApp(*m_config); };
        ASSERT_TRUE(m_module.create());
        ASSERT_NE(app().getMainWindow(), nullptr);
        tick();
    }

    // A download that starts and never ends: its result cell stays 0 and is
    // kept, so that a test can end the download by writing it.
    void holdDownloads(FirmwareUpdaterConfig& config)
    {
        config.performUpdate = [this](int& result) {
            result = 0;
            m_heldCell = &result;
            return true;
        };
    }

    // Starts on the update page of an old controller and clicks UPDATE: the
    // download that starts only ends when the test stores its result into
    // the cell (null when the download did not start).
    int* startHeldDownload(std::function<void(FirmwareUpdaterConfig&)> const& tweak = {})
    {
        start("old-firmware", {}, [&](FirmwareUpdaterConfig& config) {
            holdDownloads(config);
            if (tweak)
                tweak(config);
        });
        click(kAction);
        return m_heldCell;
    }

    void plugScenario(char const* scenario)
    {
        BHL2::Sim::Q7Config config;
        bool attach = true;
        std::string error;
        ASSERT_TRUE(BHL2::Sim::parseScenario(scenario, config, attach, error)) << error;
        if (attach)
            m_device = plug(config);
    }

    FirmwareUpdaterApp& app() const { return *static_cast<FirmwareUpdaterApp*>(m_module.getApplication()); }
    UpdateWizardMainWidget& wizard() const { return *app().getWizard(); }
    UIA::HEADLESS::WindowImpl& window() const
    {
        return *UIA::HEADLESS::WindowImpl::of(*app().getMainWindow());
    }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_binding.getLoop().advance(40ms);
    }

    BWL::Widget& widget(eTarget target) const
    {
        switch (target) {
        case kAction:
            return wizard().getActionButton();
        case kQuit:
            return wizard().getQuitButton();
        default:
            return wizard().getAboutButton();
        }
    }
    // clicks presses and releases at the point, the n-th with click count n.
    void clickAt(GP::Point at, int clicks = 1)
    {
        window().mouseMove(at);
        for (int count = 1; count <= clicks; ++count) {
            window().mouseDown(0, at, 0, count);
            window().mouseUp(0, at);
        }
        tick();
    }
    void click(eTarget target, int clicks = 1)
    {
        BWL::Widget& w = widget(target);
        ASSERT_TRUE(w.isVisible()) << "the button is not shown";
        GP::Rect const r = w.getWindowRect();
        clickAt({r.left + r.width() / 2, r.top + r.height() / 2}, clicks);
    }
    void key(unsigned evdev)
    {
        window().keyDown(evdev);
        window().keyUp(evdev);
        tick();
    }
    void sendCommand(std::int32_t command)
    {
        UIA::CommandEventData data(command);
        app().sendEvent(UIA::kEventCommand, &data);
        tick();
    }

    void apply(Step const& step)
    {
        std::visit(
            [this](auto const& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, Click>) {
                    click(s.target);
                } else if constexpr (std::is_same_v<T, DoubleClick>) {
                    click(s.target, 2);
                } else if constexpr (std::is_same_v<T, Key>) {
                    key(s.evdev);
                } else if constexpr (std::is_same_v<T, Plug>) {
                    plugScenario(s.scenario);
                } else if constexpr (std::is_same_v<T, PowerCycle>) {
                    if (m_device)
                        m_bus->unplug(m_device);
                    m_device.reset();
                    plugScenario(s.scenario);
                } else if constexpr (std::is_same_v<T, UntilDone>) {
                    untilDone();
                } else if constexpr (std::is_same_v<T, Expect>) {
                    ASSERT_EQ(wizard().getState(), s.state);
                } else if constexpr (std::is_same_v<T, UnplugAfterDownload>) {
                    m_unplugAfterDownload = true;
                }
            },
            step);
    }

    void untilDone()
    {
        auto const deadline = std::chrono::steady_clock::now() + 60s;
        while (wizard().getState() == UpdateWizardMainWidget::eStateUpdating) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the download never ended";
            tick();
            std::this_thread::sleep_for(1ms);
        }
    }

    static std::string attribute(BWL::Widget const& w, char const* name)
    {
        std::string const* value = w.getAttribute(bv::symbol(name));
        return value ? *value : "";
    }

    void expectPage(tPage const& page) const
    {
        UpdateWizardMainWidget& w = wizard();
        EXPECT_EQ(w.getState(), page.state);
        EXPECT_EQ(w.getInfoText().getText(), page.text);
        EXPECT_EQ(attribute(w.getInfoPanel(), "background"), page.background);
        EXPECT_EQ(attribute(w.getInfoIcon(), "icon"), page.icon);
        EXPECT_EQ(attribute(w.getInstalledVersionValue(), "state"), page.installedState);
        EXPECT_EQ(w.getActionButton().getText(), page.action);
        EXPECT_EQ(w.getActionButton().isActive(), page.actionShown);
        EXPECT_EQ(w.getQuitButton().getText(), page.quit);
        EXPECT_EQ(w.getQuitButton().isActive(), page.quitShown);
        EXPECT_EQ(attribute(w.getActionButton(), "hasFocus"), page.focus == "action" ? "true" : "false");
        EXPECT_EQ(attribute(w.getQuitButton(), "hasFocus"), page.focus == "quit" ? "true" : "false");
        EXPECT_EQ(w.getInstalledVersionValue().getText(), page.installed);
        EXPECT_EQ(w.getSerialNumberValue().getText(), page.serial);
        EXPECT_EQ(w.getNewestVersionValue().getText(), page.newest);
        // The pages of states 1 and 2 hide the device picture's overlay for
        // good; in the flows every page but the first one comes after them.
        EXPECT_EQ(w.getDeviceImageOverlay().isActive(), page.state == 0);
        BWL::MultilineLabel const& text = w.getInfoText();
        EXPECT_GT(text.getSize().y, 0) << "the info text has lines to show";
        EXPECT_EQ(text.getPos().y,
                  ((w.getInfoPanel().getSize().y - text.getSize().y) >> 1) - text.getMargin().top)
            << "the info text is centred vertically in the info panel";
    }

    void answer(GP::Message::eButton button) { m_answer = button; }
    int questionsAsked() const { return m_questions; }
    tQuestion const& lastQuestion() const { return m_lastQuestion; }

    // First, so that it goes last: after the module has given up its lock.
    PrivateRuntimeDirectory m_runtimeDirectory{"qdq7-flow"};
    UIA::HEADLESS::Binding m_binding;
    FlowModule m_module;
    std::unique_ptr<QDQ7UpdaterUpgradeLogic> m_logic;
    std::unique_ptr<FirmwareUpdaterConfig> m_config;
    std::shared_ptr<BHL2::Sim::Q7Device> m_device;
    std::atomic<bool> m_downloadStarted{false};
    bool m_unplugAfterDownload = false;
    int* m_heldCell = nullptr;
    GP::Message::eButton m_answer = GP::Message::eButtonNo;
    int m_questions = 0;
    tQuestion m_lastQuestion;
};

} // namespace BV::Testing
