#pragma once
// qdq7-update, the command-line updater of the Quillon Deckmate Q7: the same
// configuration record and callbacks as the windowed updater, and the same
// sequence as its wizard, driven from a terminal or a script.
//
// The program's surroundings (output streams, the Ctrl+C signal, the answer to
// the quit question, ending the process) come in through tHost, so that the
// tool runs the same in the program and in tests.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace BV::BHL2 {
class USBBackend;
namespace Sim {
class Q7Device;
} // namespace Sim
} // namespace BV::BHL2

namespace BV::UpdateTool {

// Exit statuses of the program.
enum eExitCode : int
{
    eExitSuccess = 0,      // updated, nothing to update, or status shown
    eExitUpdateFailed = 1, // the update failed: the failure text with its error number
    eExitUsage = 2,        // unknown command, option or scenario
    eExitNoController = 3, // no controller found
    eExitNoUpdateMode = 4, // the controller could not be switched into update mode
    eExitNoUSB = 5,        // the USB system cannot be reached
    eExitGivenUp = 130,    // Ctrl+C: the user gave the update up
};

struct tHost
{
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    // The output is a terminal: the progress bar is redrawn in place.
    bool terminal = false;

    // Waits for up to `tick` (0: just a moment); true when Ctrl+C was pressed
    // since the last call. Called only while the download runs.
    std::function<bool(std::chrono::steady_clock::duration tick)> waitTick;
    // Asks a question whose default answer is no; true for yes.
    std::function<bool(std::string const& question)> askYesNo;
    // Around the download: from downloadStarting to downloadOver Ctrl+C is
    // taken by waitTick and askYesNo only. The worker thread is started between
    // downloadStarting and workerStarted (and must never take the signal).
    std::function<void()> downloadStarting;
    std::function<void()> workerStarted;
    std::function<void()> downloadOver;
    // The user gave the update up and the worker did not stop within its bound
    // (a USB transfer that never returns): ends the process at once with this
    // status (the download is abandoned).
    std::function<void(int status)> exitNow;
    // With --simulate: the simulated controller, once it exists.
    std::function<void(std::shared_ptr<BHL2::Sim::Q7Device> const&)> simulatedController;
    // Without --simulate: the USB stack to use instead of the one BHL2::Lib::init
    // picks (tests); empty for the program.
    std::shared_ptr<BHL2::USBBackend> usbBackend;
};

// Runs the program with its arguments (without the program name); the exit
// status.
int run(std::vector<std::string> const& args, tHost const& host);

} // namespace BV::UpdateTool
