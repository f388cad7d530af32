// qdq7-update as a user runs it on real hardware - without its simulation
// option, through the libusb half - against the simulated controller served at
// the emulated kernel USB interface by usb-mock-run. It must go through the
// same steps, with the same results, as against its built-in simulation.

#include "ProgramRunner.h"

#include "BHL2/Linux/LibusbBackend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <sstream>

using namespace BV::BHL2;
using Testing::contains;
using Testing::runProgram;

namespace {

std::string const kProgram = QDQ7_UPDATE_PROGRAM;
std::string const kRunner = BHL2_USB_MOCK_RUN;

// Neither run may inherit a choice of backend or a test bed.
std::vector<std::pair<char const*, char const*>> const kCleanEnvironment = {
    {"BHL2_USB_BACKEND", nullptr}, {"BHL2_SIM_SCENARIO", nullptr}, {"UMOCKDEV_DIR", nullptr}};

// The program's output without its progress bar (whose steps depend on timing)
// and without the line that says a simulation is used.
std::vector<std::string> steps(std::string const& output)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(output);
    while (std::getline(in, line)) {
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '\r'))
            if (!part.empty() && part.rfind("Downloading  [", 0) != 0 &&
                part.rfind("Using a simulated controller", 0) != 0)
                lines.push_back(part);
    }
    return lines;
}

// The program against its own simulation and at the emulated kernel interface.
struct tPair
{
    Testing::tProgram simulated;
    Testing::tProgram served;
};

tPair runBoth(std::string const& scenario, std::string const& command)
{
    // Both run with the real protocol waits (the program always does), side by side.
    auto simulated = std::async(std::launch::async, [&] {
        return runProgram({kProgram, "--simulate=" + scenario, command}, kCleanEnvironment);
    });
    tPair pair;
    pair.served =
        runProgram({kRunner, "--scenario", scenario, "--report", "--", kProgram, command}, kCleanEnvironment);
    pair.simulated = simulated.get();
    return pair;
}

} // namespace

TEST(UpdaterAtTheKernelInterface, AnUpdateGoesAsInTheSimulation)
{
    auto const run = runBoth("old-firmware", "update");
    EXPECT_EQ(run.served.status, 0) << run.served.out << run.served.err;
    EXPECT_EQ(run.simulated.status, 0) << run.simulated.out << run.simulated.err;
    EXPECT_EQ(steps(run.served.out), steps(run.simulated.out));
    EXPECT_TRUE(contains(run.served.out,
                         "Installed Firmware:  0.2.0\n"
                         "The firmware of your Quillon Deckmate Q7 was successfully updated.\n"))
        << run.served.out;
    EXPECT_TRUE(contains(run.served.out, "] 100%  393216 of 393216 bytes")) << run.served.out;
    EXPECT_TRUE(contains(run.served.err,
                         "usb-mock-run: controller Q7A1000042 in application mode, firmware 0.2.0\n"
                         "usb-mock-run: 393216 bytes of firmware image received\n"))
        << run.served.err;
}

TEST(UpdaterAtTheKernelInterface, StatusOfOtherControllersAsInTheSimulation)
{
    struct
    {
        char const* scenario;
        int status;
        char const* shown;
    } const cases[] = {
        {"dfu-mode", 0, "Mode:                firmware update mode\n"},
        {"current-firmware", 0, "Update available:    no\n"},
        {"none", 3, "no Quillon Deckmate Q7 was found"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.scenario);
        auto const run = runBoth(c.scenario, "status");
        EXPECT_EQ(run.served.status, c.status) << run.served.out << run.served.err;
        EXPECT_EQ(run.simulated.status, c.status);
        EXPECT_EQ(steps(run.served.out), steps(run.simulated.out));
        EXPECT_TRUE(contains(run.served.out + run.served.err, c.shown)) << run.served.out << run.served.err;
    }
}

TEST(UpdaterAtTheKernelInterface, AUserWithoutAccessToTheControllerIsToldWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting the program as another user needs root";
    std::vector<std::string> arguments = {kRunner, "--other-users", "--"};
    for (auto const& a : Testing::asOtherUser())
        arguments.push_back(a);
    arguments.push_back(kProgram);
    arguments.push_back("status");
    auto const run = runProgram(arguments, kCleanEnvironment);
    if (run.status == 126 || run.status == 127)
        GTEST_SKIP() << "the program cannot be started as uid " << Testing::kOtherUser << ": " << run.err;
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    std::string const said = run.out + run.err;
    EXPECT_TRUE(contains(said, "privilege violation: No permission to open the USB device 2c7e:1a70 at "
                               "/dev/bus/usb/001/002"))
        << said;
    EXPECT_TRUE(contains(said, LibusbBackend::kUdevRuleFile)) << said;
}
