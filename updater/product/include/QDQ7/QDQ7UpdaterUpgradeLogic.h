#pragma once
// The device logic of the Quillon Deckmate Q7 updater: finds and connects the
// controller, reports its firmware against the one the updater carries,
// switches it into update (DFU) mode, downloads the firmware image on a worker
// thread and gives the download up when the user quits. Its operations are the
// callbacks of the FirmwareUpdaterConfig (QDQ7/QDQ7UpdaterConfig.h); all of
// them are called on the main thread, only the download runs on the worker.

#include "BHL2/DFUDevice.h"
#include "BHL2/USBDevice.h"
#include "BHL2/USBDeviceFilter.h"
#include "Updater/StandaloneWindowFwd.h"

#include <boost/thread/thread.hpp>

#include <mutex>
#include <string>

namespace BV {

class QDQ7UpdaterUpgradeLogic
{
public:
    QDQ7UpdaterUpgradeLogic();
    // Asks a worker that still runs to stop and waits for it (see
    // applicationCloseRequest). The worker never outlives the device object it
    // uses.
    ~QDQ7UpdaterUpgradeLogic();
    QDQ7UpdaterUpgradeLogic(QDQ7UpdaterUpgradeLogic const&) = delete;
    QDQ7UpdaterUpgradeLogic& operator=(QDQ7UpdaterUpgradeLogic const&) = delete;

    // Looks for the controller in application mode, then in DFU mode, and
    // connects the first one found. True when a controller is connected.
    bool connectInNormalMode();

    // True when the connected controller is in DFU mode, or was switched into it
    // (detach, find it again, a usable transfer size).
    bool resetIntoUpdateMode();

    // True when the controller is connected in DFU mode or can be found in it.
    bool connectInUpdateMode();

    // Starts the download on the worker thread: `result` becomes 0 now and holds
    // the final code when the worker ends (1 success, -1 not in DFU mode, -2 the
    // download failed). False, with -1 stored and no thread started, when the
    // controller is not connected in DFU mode or an earlier download still runs.
    // The caller keeps `result` alive until the worker has ended or the download
    // has been given up (applicationCloseRequest, destruction).
    bool performUpdate(int& result);

    // The worker's body: downloads the image, aborts a failed download, returns
    // the controller to application mode, disconnects, waits 5 s and stores the
    // result once. A request to stop takes effect at the download's next wait
    // (at most one poll period, 1 s: the controller gets DFU_ABORT and stays in
    // DFU mode, idle, disconnected) or in the final wait; either way nothing is
    // stored.
    void flashFirmwares(int& result);

    // Describes the connected controller; `available` is the offered version.
    void getDeviceInfo(BHL2::USBDeviceInfo& info, std::string& installed, std::string& available,
                       bool& updateAvailable);

    // False when no worker runs; otherwise waits up to 500 ms for it to end,
    // joins it if it did and answers whether it still runs.
    bool isUpdateRunning();

    // The user confirmed quitting while a download runs: waits up to 500 ms for
    // the worker, then gives the download up (the worker is asked to stop, ends
    // at its next wait and will not store a result any more).
    void applicationCloseRequest();

    // A hook for a product debug window; this product has none.
    void createDebugWindow(BWL::Window<UIA::StandaloneWindow>* window);

    // The discovery callback: connects the device object to the found device.
    void onDeviceFound(BHL2::USBDeviceOSHandle const& handle, BHL2::USBDeviceFilter const& filter);

    // For the command-line updater: the controller as last connected, the bytes
    // of the download sent so far (called on the worker thread), and why the
    // last connect failed (for example missing access rights).
    BHL2::DFUDevice const& device() const noexcept { return m_device; }
    void setProgressObserver(BHL2::DFUDevice::ProgressObserver observer);
    std::string lastConnectError() const;

private:
    void giveUpWorker();

    BHL2::DFUDevice m_device;
    boost::thread m_worker;

    // Guards the worker's one store into the caller's result cell against the
    // download being given up at the same moment.
    std::mutex m_resultLock;
    bool m_resultAbandoned = false;
};

} // namespace BV
