#include "UpdateTool.h"

#include "BHL2/Lib.h"
#include "BHL2/Logging.h"
#include "BHL2/Sim/Scenario.h"
#include "BHL2/USBBackend.h"
#include "GP/Format.h"
#include "QDQ7/QDQ7UpdaterConfig.h"
#include "QDQ7/QDQ7UpdaterUpgradeLogic.h"
#include "UIA/AppModule.h"
#include "bv/waits.h"

#include <atomic>
#include <cstring>
#include <iostream>
#include <optional>

namespace BV::UpdateTool {

using namespace std::chrono_literals;

namespace {

// The wizard's texts; "%1%" is the product name.
constexpr char const* kTextStandBy =
    "Please stand by while your %1% is being updated and do not disconnect it from USB.";
constexpr char const* kTextNoNewerFirmware = "Currently there is no newer firmware for your %1%.";
constexpr char const* kTextSuccess = "The firmware of your %1% was successfully updated.";
constexpr char const* kTextFailure =
    "An error occurred while updating your %1% (error %2%). Please disconnect the %1%, unpower it and quit "
    "the %3%. Then reconnect the %1%, restart %3% and try performing the update again. Alternatively "
    "contact the BV Technical Support.";
// The first sentence is the wizard's; a terminal has no RETRY button.
constexpr char const* kTextNoUpdateMode =
    "Your %1% failed to boot into firmware update mode and could not be properly updated. To boot your %1% "
    "into firmware update mode, please power-cycle it and run \"qdq7-update update\" again.";
constexpr char const* kTextQuitQuestion =
    "An update is currently in progress. Interrupting the update process "
    "may damage the device.\nDo you really want to quit ?";
constexpr char const* kTextGivenUp =
    "The update was given up. Your %1% may stay in firmware update mode until it is updated: run "
    "\"qdq7-update update\" again.";

// How often the download is polled, as the wizard does at every toolkit tick.
constexpr auto kPollTick = 40ms;
// The wait before the one retry of the device search after a download.
constexpr auto kReconnectRetryWait = 5s;
// How long a download given up may take to stop (real time): its current
// transfer, the poll wait and DFU_ABORT, each transfer bounded by the USB
// stack's time-out.
constexpr auto kGiveUpBound = 20s;

constexpr char const* kUsage =
    "usage: qdq7-update [options] status\n"
    "       qdq7-update [options] update\n"
    "       qdq7-update --help | --version | --list-scenarios\n"
    "\n"
    "Updates the firmware of a Quillon Deckmate Q7 connected by USB.\n"
    "\n"
    "commands:\n"
    "  status            show the controller, its firmware and the firmware on offer\n"
    "  update            update the controller's firmware if newer firmware is on offer\n"
    "\n"
    "options:\n"
    "  --simulate [SCENARIO], --simulate=SCENARIO\n"
    "                    use a simulated controller instead of USB (default scenario:\n"
    "                    old-firmware, a controller with firmware 0.1.0)\n"
    "  --list-scenarios  list the scenarios of the simulated controller\n"
    "  -v, --verbose     report failed USB requests on standard error\n"
    "  -h, --help        show this help\n"
    "  --version         show the program's version\n"
    "\n"
    "Ctrl+C during the download asks before giving the update up.\n"
    "Exit status: 0 success, 1 update failed, 2 usage error, 3 no controller found,\n"
    "4 no update mode, 5 USB not available, 130 update given up.\n";

struct tOptions
{
    std::string command;
    bool simulate = false;
    std::string scenario;
    bool verbose = false;
};

void listScenarios(std::ostream& out, std::vector<BHL2::Sim::tScenario> const& list)
{
    for (auto const& entry : list) {
        std::size_t const length = std::strlen(entry.name);
        out << "  " << entry.name << std::string(length < 20 ? 20 - length : 1, ' ') << entry.description
            << "\n";
    }
}

bool isCommand(std::string const& arg)
{
    return arg == "status" || arg == "update";
}

// Parses the arguments; nullopt after printing a usage error, or with
// `done` holding the exit status of --help, --version or --list-scenarios.
std::optional<tOptions> parseArguments(std::vector<std::string> const& args, tHost const& host,
                                       std::string const& version, std::optional<int>& done)
{
    tOptions options;
    auto usageError = [&](std::string const& message) {
        std::string_view const synopsis(kUsage, std::string_view(kUsage).find("\n\n") + 1);
        *host.err << "qdq7-update: " << message << "\n"
                  << synopsis << "Try \"qdq7-update --help\" for more information.\n";
        done = eExitUsage;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string const& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            *host.out << kUsage;
            done = eExitSuccess;
            return std::nullopt;
        }
        if (arg == "--version") {
            *host.out << "qdq7-update (QDQ7 Updater) " << version << "\n";
            done = eExitSuccess;
            return std::nullopt;
        }
        if (arg == "--list-scenarios") {
            *host.out << "Scenarios of the simulated controller (--simulate SCENARIO):\n";
            listScenarios(*host.out, BHL2::Sim::scenarios());
            *host.out << "A scenario may be followed by \":key=value,...\" with these keys:\n";
            listScenarios(*host.out, BHL2::Sim::scenarioKeys());
            done = eExitSuccess;
            return std::nullopt;
        }
        if (arg == "-v" || arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--simulate") {
            options.simulate = true;
            if (i + 1 < args.size() && !isCommand(args[i + 1]) && !args[i + 1].starts_with("-"))
                options.scenario = args[++i];
        } else if (arg.starts_with("--simulate=")) {
            options.simulate = true;
            options.scenario = arg.substr(std::strlen("--simulate="));
        } else if (isCommand(arg) && options.command.empty()) {
            options.command = arg;
        } else if (arg.starts_with("-")) {
            return usageError("unknown option \"" + arg + "\"");
        } else {
            return usageError("unexpected argument \"" + arg + "\"");
        }
    }
    if (options.command.empty())
        return usageError("no command given");
    return options;
}

// The download as the progress observer reports it (on the worker thread).
struct tProgress
{
    std::atomic<std::uint32_t> sent{0};
    std::atomic<std::uint32_t> total{0};
};

// What the wizard shows after a connect: the device record and the versions.
struct tReadOut
{
    BHL2::USBDeviceInfo info;
    std::string installed;
    std::string available;
    bool updateAvailable = false;
};

class Session
{
public:
    Session(tHost const& host) : m_host(host), m_config(createQDQ7UpdaterConfig(m_logic))
    {
        m_logic.setProgressObserver([progress = &m_progress](std::uint32_t sent, std::uint32_t total) {
            progress->total.store(total, std::memory_order_relaxed);
            progress->sent.store(sent, std::memory_order_relaxed);
        });
    }

    int status();
    int update();

private:
    std::string text(char const* format) const
    {
        return GP::DETAIL::BasicFormat(format, m_config->productName);
    }
    std::ostream& out() const { return *m_host.out; }

    bool lookFor(FirmwareUpdaterConfig::ConnectCallback const& step, std::string& whyNot);
    void tellWhyNot(std::string const& what, std::string const& whyNot) const;
    tReadOut readOut() const;
    void describe(tReadOut const& device) const;
    int noController(std::string const& whyNot) const;
    int failure(int error) const;
    bool pollDownload(int& status);
    void showProgress(bool final);

    tHost const& m_host;
    // The worker reports into these two until the logic is gone.
    tProgress m_progress;
    int m_updateResult = 0;
    QDQ7UpdaterUpgradeLogic m_logic;
    std::unique_ptr<FirmwareUpdaterConfig> m_config;

    int m_shownPercent = -1;
    bool m_progressLineOpen = false;
    bool m_announcedInstall = false;
};

tReadOut Session::readOut() const
{
    tReadOut device;
    m_config->getDeviceInfo(device.info, device.installed, device.available, device.updateAvailable);
    return device;
}

void Session::describe(tReadOut const& device) const
{
    auto const& info = device.info;
    std::string product = info.product;
    if (!info.manufacturer.empty() && !product.starts_with(info.manufacturer))
        product = info.manufacturer + (product.empty() ? "" : " " + product);
    if (product.empty())
        product = m_config->productName;
    bool const updateMode = m_logic.device().mode() == BHL2::eDFUModeDFU;
    out() << "Product:             " << product
          << GP::DETAIL::BasicFormat(" (USB %04x:%04x)", info.vendorID, info.productID) << "\n"
          << "Serial Number:       " << (info.serialNumber.empty() ? "-" : info.serialNumber) << "\n"
          << "Mode:                " << (updateMode ? "firmware update mode" : "normal mode") << "\n"
          << "Installed Firmware:  " << device.installed << "\n"
          << "Updater Firmware:    " << device.available << "\n"
          << "Update available:    " << (device.updateAvailable ? "yes" : "no") << "\n";
}

// Runs a step that looks for the controller (connect, switch into update
// mode). When it fails because a controller was found but could not be opened,
// `whyNot` holds the reason, which the caller shows with tellWhyNot.
bool Session::lookFor(FirmwareUpdaterConfig::ConnectCallback const& step, std::string& whyNot)
{
    bool const found = step();
    whyNot = found ? std::string() : m_logic.lastConnectError();
    return found;
}

void Session::tellWhyNot(std::string const& what, std::string const& whyNot) const
{
    out() << std::flush;
    *m_host.err << "qdq7-update: " << what << "\n" << whyNot << "\n" << std::flush;
}

int Session::noController(std::string const& whyNot) const
{
    if (!whyNot.empty()) {
        tellWhyNot("a " + m_config->productName + " was found but cannot be opened.", whyNot);
    } else {
        *m_host.err << "qdq7-update: no " << m_config->productName << " was found.\n"
                    << "Please connect your " << m_config->productName << " and try again.\n";
    }
    return eExitNoController;
}

int Session::failure(int error) const
{
    out() << GP::DETAIL::BasicFormat(kTextFailure, m_config->productName, error, m_config->applicationName)
          << "\n";
    return eExitUpdateFailed;
}

int Session::status()
{
    if (std::string whyNot; !lookFor(m_config->connectInNormalMode, whyNot))
        return noController(whyNot);
    describe(readOut());
    return eExitSuccess;
}

void Session::showProgress(bool final)
{
    std::uint32_t const total = m_progress.total.load(std::memory_order_relaxed);
    std::uint32_t const sent = m_progress.sent.load(std::memory_order_relaxed);
    if (total == 0)
        return;
    int const percent = static_cast<int>(std::uint64_t(sent) * 100 / total);
    // A terminal gets every percent in place, a log a line every 10 percent.
    int const step = m_host.terminal ? percent : percent / 10 * 10;
    if (step != m_shownPercent) {
        m_shownPercent = step;
        constexpr int kWidth = 40;
        int const filled = step * kWidth / 100;
        std::string const line = "Downloading  [" + std::string(filled, '#') +
                                 std::string(kWidth - filled, '-') + "] " +
                                 GP::DETAIL::BasicFormat("%3d%%  %u of %u bytes", step, sent, total);
        out() << (m_host.terminal ? "\r" : "") << line << (m_host.terminal ? "" : "\n") << std::flush;
        m_progressLineOpen = m_host.terminal;
    }
    if (sent == total && !m_announcedInstall && final) {
        if (m_progressLineOpen)
            out() << "\n";
        m_progressLineOpen = false;
        m_announcedInstall = true;
        out() << "Download complete. The controller installs the firmware and restarts ...\n" << std::flush;
    }
}

// Polls the result cell until the worker reports, as the wizard does at every
// tick; Ctrl+C asks the quit question. False when the update was given up
// (`status` then holds the exit status).
bool Session::pollDownload(int& status)
{
    for (;;) {
        if (std::atomic_ref<int>(m_updateResult).load(std::memory_order_acquire) != 0)
            break;
        showProgress(true);
        if (!m_host.waitTick(bv::waits::scaled(kPollTick)))
            continue;
        if (m_progressLineOpen)
            out() << "\n";
        m_progressLineOpen = false;
        m_shownPercent = -1;
        status = eExitGivenUp;
        // A worker that has ended quits without a question, as the application does.
        if (!m_config->isUpdateRunning()) {
            out() << "Interrupted.\n";
            return false;
        }
        if (!m_host.askYesNo(kTextQuitQuestion)) {
            out() << "The update goes on.\n" << std::flush;
            continue;
        }
        m_config->applicationCloseRequest();
        out() << text(kTextGivenUp) << "\n" << std::flush;
        // The worker stops at the download's next wait and tells the controller
        // to drop the download: waited for, so that the controller is left in
        // its update mode's idle state. Only a worker stuck in a transfer that
        // never returns is abandoned.
        auto const deadline = std::chrono::steady_clock::now() + kGiveUpBound;
        while (m_config->isUpdateRunning()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                if (m_host.exitNow)
                    m_host.exitNow(eExitGivenUp);
                break;
            }
        }
        return false;
    }
    showProgress(true);
    if (m_progressLineOpen)
        out() << "\n";
    m_progressLineOpen = false;
    return true;
}

int Session::update()
{
    out() << "Looking for the " << m_config->productName << " ...\n" << std::flush;
    std::string whyNot;
    if (!lookFor(m_config->connectInNormalMode, whyNot))
        return noController(whyNot);
    tReadOut const before = readOut();
    describe(before);
    if (!before.updateAvailable) {
        out() << text(kTextNoNewerFirmware) << "\n";
        return eExitSuccess;
    }

    out() << "Switching the controller into firmware update mode ...\n" << std::flush;
    if (!lookFor(m_config->resetIntoUpdateMode, whyNot)) {
        out() << text(kTextNoUpdateMode) << "\n";
        // A controller that switched but cannot be opened in its new mode
        // (typically no access to its node there) needs more than a power cycle.
        if (!whyNot.empty())
            tellWhyNot("the " + m_config->productName + " in firmware update mode cannot be opened.", whyNot);
        return eExitNoUpdateMode;
    }

    out() << text(kTextStandBy) << "\n" << std::flush;
    m_host.downloadStarting();
    bool const started = m_config->performUpdate(m_updateResult);
    m_host.workerStarted();
    int status = eExitSuccess;
    bool const finished = started && pollDownload(status);
    m_host.downloadOver();
    if (started && !finished)
        return status;

    int const result = std::atomic_ref<int>(m_updateResult).load(std::memory_order_acquire);
    if (result < 0)
        return failure(result);

    out() << "Looking for the " << m_config->productName << " again ...\n" << std::flush;
    if (!lookFor(m_config->connectInNormalMode, whyNot)) {
        out() << "Not found yet; trying again in 5 seconds ...\n" << std::flush;
        bv::waits::sleep_for(kReconnectRetryWait);
        if (!lookFor(m_config->connectInNormalMode, whyNot)) {
            if (!whyNot.empty())
                tellWhyNot("the " + m_config->productName + " came back but cannot be opened.", whyNot);
            return failure(result);
        }
    }
    tReadOut const after = readOut();
    out() << "Installed Firmware:  " << after.installed << "\n";
    if (after.installed != after.available)
        return failure(result);
    out() << text(kTextSuccess) << "\n";
    return eExitSuccess;
}

// Reports failed USB requests of the DFU client on standard error.
void enableVerboseTrace()
{
    BHL2::Logging::__reportLevelAsUInt = BHL2::Logging::eLevelDiagnostic;
    BHL2::Logging::destinationStream[BHL2::Logging::eLevelDiagnostic] = &std::cerr;
    BHL2::Logging::allowedCategories.insert("DFUDevice");
}

} // namespace

int run(std::vector<std::string> const& args, tHost const& host)
{
    // The program's version text, as the configuration record takes it.
    std::string version;
    UIA::AppModule::getVersionInfo(version);
    std::optional<int> done;
    auto const options = parseArguments(args, host, version, done);
    if (!options)
        return *done;
    if (options->verbose)
        enableVerboseTrace();

    // The USB stack: the simulated controller, the host's, or what
    // BHL2::Lib::init picks (libusb, or the simulation when BHL2_USB_BACKEND=sim).
    std::optional<BHL2::ScopedUSBBackend> installed;
    bool libInitialised = false;
    if (options->simulate) {
        std::string error;
        std::shared_ptr<BHL2::Sim::Q7Device> controller;
        auto bus = BHL2::Sim::busForScenario(options->scenario, &controller, error);
        if (!bus) {
            *host.err << "qdq7-update: " << error
                      << "\nTry \"qdq7-update --list-scenarios\" for the simulated controller's scenarios.\n";
            return eExitUsage;
        }
        installed.emplace(bus);
        *host.out << "Using a simulated controller (scenario "
                  << (options->scenario.empty() ? "old-firmware" : options->scenario) << ").\n";
        if (controller && host.simulatedController)
            host.simulatedController(controller);
    } else if (host.usbBackend) {
        installed.emplace(host.usbBackend);
    } else {
        if (!BHL2::Lib::init()) {
            BHL2::Lib::deInit();
            *host.err << "qdq7-update: the USB system cannot be used.\n";
            return eExitNoUSB;
        }
        libInitialised = true;
    }

    // The tool tells the user itself why a controller it found cannot be
    // opened (after its own line saying what failed), so the USB library
    // need not write the same words to standard error as well.
    BHL2::USBDevice::setEchoConnectErrors(false);
    int status = eExitSuccess;
    {
        Session session(host);
        status = options->command == "status" ? session.status() : session.update();
    }
    if (libInitialised)
        BHL2::Lib::deInit();
    return status;
}

} // namespace BV::UpdateTool
