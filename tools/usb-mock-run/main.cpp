// usb-mock-run: starts a command under umockdev's preload library with the
// simulated Quillon Deckmate Q7 of a chosen scenario attached to an emulated
// kernel USB interface. The command sees the controller in sysfs and under
// /dev/bus/usb and drives it through usbdevfs, as it would real hardware; the
// controller re-enumerates when it changes modes. Ends with the command's exit
// status.

#include "BHL2/Sim/Q7Device.h"
#include "BHL2/Sim/Scenario.h"
#include "BHL2/Sim/UMockdevBus.h"
#include "BHL2/Sim/UMockdevPreload.h"
#include "bv/waits.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Handed to posix_spawnp, so the command inherits this process's environment, including what the
// bus and exportToEnvironment put there.
extern char** environ;

namespace Sim = BV::BHL2::Sim;

namespace {

// Exit statuses of the runner itself (as env(1) uses them).
constexpr int kRunnerFailed = 125;
constexpr int kCannotStart = 127;

// The command's pid while it runs, and 0 otherwise. It is volatile sig_atomic_t because
// forwardSignal reads it from a signal handler.
volatile sig_atomic_t g_child = 0;

// SIGINT, SIGTERM and SIGHUP are passed on to the command. The runner itself keeps waiting and
// returns the command's status.
void forwardSignal(int signal)
{
    if (g_child > 0)
        ::kill(g_child, signal);
}

void usage(FILE* out)
{
    std::fprintf(out, "usage: usb-mock-run [options] [--] command [argument...]\n"
                      "Runs the command with a simulated Quillon Deckmate Q7 attached to an emulated\n"
                      "kernel USB interface (umockdev): the command finds it in sysfs and under\n"
                      "/dev/bus/usb as real hardware.\n"
                      "\n"
                      "options:\n"
                      "  -s, --scenario TEXT  the controller: a scenario name, optionally followed by\n"
                      "                       ':' and key=value settings (default: old-firmware)\n"
                      "  -l, --list           lists the scenarios and their settings\n"
                      "  --time-scale FACTOR  scales the controller's delays (default 1)\n"
                      "  --node-mode [PRODUCT:]MODE\n"
                      "                       access mode (octal) of the device nodes, or of those of\n"
                      "                       one product id (hexadecimal), as a udev rule would set\n"
                      "                       it (default 0664: no rule)\n"
                      "  --other-users        lets the command reach the controller as another user\n"
                      "                       (for example through setpriv); node modes still apply\n"
                      "  --report             tells on standard error, when the command has ended,\n"
                      "                       in which mode and with which firmware the controller is\n"
                      "  -h, --help           shows this text\n"
                      "\n"
                      "The exit status is the command's; 125 if the runner fails, 127 if the command\n"
                      "cannot be started.\n");
}

void listScenarios()
{
    std::printf("scenarios:\n");
    for (auto const& s : Sim::scenarios())
        std::printf("  %-20s %s\n", s.name, s.description);
    std::printf("settings (scenario:key=value,...):\n");
    for (auto const& k : Sim::scenarioKeys())
        std::printf("  %-20s %s\n", k.name, k.description);
}

// Reads the version as three nibble groups: the high byte, then two nibbles. For example, 0x0123
// gives "1.2.3". A nibble above 9 prints as two digits, so 0x01A0 gives "1.10.0".
std::string versionText(std::uint16_t bcd)
{
    return std::to_string(bcd >> 8) + "." + std::to_string((bcd >> 4) & 0xF) + "." +
           std::to_string(bcd & 0xF);
}

void report(Sim::Q7Device const& controller)
{
    // Called after the command has ended, so it shows the state the command left the controller
    // in.
    bool const dfu = controller.inDFUMode();
    std::fprintf(stderr, "usb-mock-run: controller %s in %s mode, firmware %s%s\n",
                 controller.serialNumber().c_str(), dfu ? "DFU" : "application",
                 versionText(controller.firmwareVersion()).c_str(), dfu ? " (not running)" : "");
    auto const image = controller.receivedImage();
    if (!image.empty())
        std::fprintf(stderr, "usb-mock-run: %zu bytes of firmware image received\n", image.size());
}

} // namespace

int main(int argc, char** argv)
{
    // umockdev's uevents reach programs only from a process whose own view of
    // sysfs is the test bed's.
    std::string error;
    // The runner stops with 125 before any argument is parsed if this fails.
    if (!Sim::UMockdevPreload::restartUnderPreload(argv, error)) {
        std::fprintf(stderr, "usb-mock-run: %s\n", error.c_str());
        return kRunnerFailed;
    }
    std::string scenario;
    double timeScale = 1.0;
    Sim::UMockdevBus::tOptions options;
    bool wantReport = false;
    // When the loop ends, first is the index of the command's first word.
    int first = 1;
    for (; first < argc; ++first) {
        std::string const arg = argv[first];
        // Takes the option's value from the next argument. If there is none, the whole runner
        // exits with 125.
        auto value = [&](char const* name) -> char const* {
            if (first + 1 >= argc) {
                std::fprintf(stderr, "usb-mock-run: %s needs a value\n", name);
                std::exit(kRunnerFailed);
            }
            return argv[++first];
        };
        if (arg == "--") {
            ++first;
            break;
        }
        // The first argument that is not an option starts the command, so options after it belong
        // to the command.
        if (arg.empty() || arg[0] != '-')
            break;
        if (arg == "-s" || arg == "--scenario") {
            scenario = value("--scenario");
        } else if (arg == "-l" || arg == "--list") {
            listScenarios();
            return 0;
        } else if (arg == "--time-scale") {
            char* end = nullptr;
            char const* text = value("--time-scale");
            timeScale = std::strtod(text, &end);
            // Trailing text and negative factors are rejected.
            if (!end || *end || timeScale < 0) {
                std::fprintf(stderr, "usb-mock-run: bad time scale \"%s\"\n", text);
                return kRunnerFailed;
            }
        } else if (arg == "--node-mode") {
            // MODE, or PRODUCT:MODE for the devices of one product id.
            char const* text = value("--node-mode");
            // Everything after the first colon is the mode. Without a colon, modeText == text and
            // the whole value is the mode.
            char const* modeText = std::strchr(text, ':') ? std::strchr(text, ':') + 1 : text;
            char* end = nullptr;
            unsigned long product = 0;
            bool good = true;
            if (modeText != text) {
                product = std::strtoul(text, &end, 16);
                // The hexadecimal product must run exactly up to the colon and lie in 1..0xFFFF.
                // For example, "1234:0660" gives product 0x1234 and mode 0660. Product 0 is
                // rejected because 0 marks the plain MODE form below.
                good = end == modeText - 1 && product != 0 && product <= 0xFFFF;
            }
            unsigned long const mode = std::strtoul(modeText, &end, 8);
            // The mode is octal, must not be empty and must have no trailing text, and must fit
            // 07777. For example, "0660" is 432.
            if (!good || *end || end == modeText || mode > 07777) {
                std::fprintf(stderr, "usb-mock-run: bad node mode \"%s\"\n", text);
                return kRunnerFailed;
            }
            if (product != 0)
                options.nodeModeByProduct[static_cast<std::uint16_t>(product)] = static_cast<unsigned>(mode);
            else
                options.nodeMode = static_cast<unsigned>(mode);
        } else if (arg == "--other-users") {
            options.otherUsers = true;
        } else if (arg == "--report") {
            wantReport = true;
        } else if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "usb-mock-run: unknown option %s\n", arg.c_str());
            usage(stderr);
            return kRunnerFailed;
        }
    }
    // Without a command there is nothing to run: usage, then 125.
    if (first >= argc) {
        usage(stderr);
        return kRunnerFailed;
    }

    Sim::Q7Config config;
    bool attach = true;
    // parseScenario may clear attach, in which case no controller is plugged in and the command
    // sees an empty bus.
    if (!Sim::parseScenario(scenario, config, attach, error)) {
        std::fprintf(stderr, "usb-mock-run: %s\n", error.c_str());
        return kRunnerFailed;
    }
    // The delay scale is set before the bus and the device exist.
    bv::waits::set_scale(timeScale);

    auto bus = Sim::UMockdevBus::create(options, error);
    if (!bus) {
        std::fprintf(stderr, "usb-mock-run: %s\n", error.c_str());
        return kRunnerFailed;
    }
    std::shared_ptr<Sim::Q7Device> controller;
    if (attach) {
        controller = Sim::Q7Device::create(config);
        // plug returning 0 is treated as failure.
        if (bus->plug(controller) == 0) {
            std::fprintf(stderr, "usb-mock-run: the controller could not be attached\n");
            return kRunnerFailed;
        }
    }

    // The command runs under the preload library; the test bed is named by
    // UMOCKDEV_DIR, which the bus has set.
    Sim::UMockdevPreload::exportToEnvironment();
    // No SA_RESTART is set, so a forwarded signal interrupts waitpid with EINTR; the loop below
    // retries.
    struct sigaction forward = {};
    forward.sa_handler = forwardSignal;
    sigemptyset(&forward.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &forward, nullptr);

    pid_t child = 0;
    // posix_spawnp searches PATH and returns an error number instead of setting errno, which is
    // why spawned goes to strerror.
    int const spawned = ::posix_spawnp(&child, argv[first], nullptr, nullptr, argv + first, environ);
    if (spawned != 0) {
        std::fprintf(stderr, "usb-mock-run: cannot start %s: %s\n", argv[first], std::strerror(spawned));
        return kCannotStart;
    }
    g_child = child;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Cleared so that a later signal is never sent to a pid that may have been reused.
    g_child = 0;

    if (wantReport) {
        if (controller)
            report(*controller);
        else
            std::fprintf(stderr, "usb-mock-run: no controller attached\n");
    }
    // The controller is unplugged before the bus is destroyed.
    if (controller)
        bus->unplug(controller);
    bus.reset();
    // Shell convention: death by a signal becomes 128 plus its number, so SIGTERM (15) gives 143.
    // Any other outcome gives 125.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return kRunnerFailed;
}
