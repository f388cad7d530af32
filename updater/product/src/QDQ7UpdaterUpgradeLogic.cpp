#include "QDQ7/QDQ7UpdaterUpgradeLogic.h"

#include "BHL2/ProtocolWaits.h"
#include "BHL2/USBDeviceDB.h"
#include "BHL2/USBDeviceFactory.h"
#include "FWL/QuillonDeckmateQ7.h"
#include "GP/Format.h"
#include "bv/waits.h"

#include <atomic>
#include <boost/chrono/duration.hpp>
#include <chrono>

namespace BV {

using namespace std::chrono_literals;

namespace {

// How long the main thread waits for the worker before it answers.
constexpr auto kJoinWait = 500ms;
// The pause after a download, before the result is stored: the controller
// boots its new firmware and enumerates again meanwhile.
constexpr auto kFinalWait = 5000ms;

static_assert(std::atomic_ref<int>::required_alignment == alignof(int),
              "the result cell is a plain int shared with the worker");

// The result cell is written by the worker and polled by the main thread.
void storeResult(int& cell, int value)
{
    std::atomic_ref<int>(cell).store(value, std::memory_order_release);
}

boost::chrono::nanoseconds joinWait()
{
    return boost::chrono::nanoseconds(
        std::chrono::duration_cast<std::chrono::nanoseconds>(bv::waits::scaled(kJoinWait)).count());
}

std::string versionText(unsigned major, unsigned minor, unsigned patch)
{
    return GP::DETAIL::BasicFormat("%d.%d.%d", major, minor, patch);
}

} // namespace

QDQ7UpdaterUpgradeLogic::QDQ7UpdaterUpgradeLogic()
{
    // A program linked without its image fails here, not on the worker.
    FWL::QuillonDeckmateQ7();
}

QDQ7UpdaterUpgradeLogic::~QDQ7UpdaterUpgradeLogic()
{
    if (m_worker.joinable()) {
        giveUpWorker();
        m_worker.join();
    }
}

bool QDQ7UpdaterUpgradeLogic::connectInNormalMode()
{
    BHL2::USBDeviceFactory factory;
    factory.setCallbacks([this](BHL2::USBDeviceOSHandle const& handle,
                                BHL2::USBDeviceFilter const& filter) { onDeviceFound(handle, filter); },
                         {});
    BHL2::USBDeviceFilter filter = BHL2::USBDeviceDB::QuillonDeckmateQ7DFU;
    factory.initWithDeviceFilter(filter, false);
    if (!m_device.isConnected()) {
        // A controller left in DFU mode by an interrupted update enumerates
        // with the DFU-mode product id.
        filter.productID = static_cast<std::uint16_t>(filter.productID + 2);
        factory.initWithDeviceFilter(filter, false);
    }
    factory.deInit();
    return m_device.isConnected();
}

bool QDQ7UpdaterUpgradeLogic::resetIntoUpdateMode()
{
    if (!m_device.isConnected())
        return false;
    if (m_device.mode() == BHL2::eDFUModeDFU)
        return true;
    return m_device.sendDFUDetach() && m_device.reconnectInDFUMode() && m_device.transferSize() != 0;
}

bool QDQ7UpdaterUpgradeLogic::connectInUpdateMode()
{
    if (m_device.isConnected() && m_device.mode() == BHL2::eDFUModeDFU)
        return true;
    return m_device.reconnectInDFUMode() && m_device.transferSize() != 0;
}

bool QDQ7UpdaterUpgradeLogic::performUpdate(int& result)
{
    if (!m_device.isConnected() || m_device.mode() != BHL2::eDFUModeDFU) {
        storeResult(result, -1);
        return false;
    }
    // A worker that has ended is joined. One that still runs keeps the device:
    // a second download beside it would interleave with its transfers.
    if (m_worker.joinable() && !m_worker.try_join_for(boost::chrono::nanoseconds(0))) {
        storeResult(result, -1);
        return false;
    }
    {
        std::lock_guard guard(m_resultLock);
        m_resultAbandoned = false;
    }
    storeResult(result, 0);
    try {
        m_worker = boost::thread([this, &result] { flashFirmwares(result); });
    } catch (boost::thread_resource_error const&) {
        storeResult(result, -1);
        return false;
    }
    return true;
}

void QDQ7UpdaterUpgradeLogic::flashFirmwares(int& result)
{
    int r = -1;
    if (m_device.isConnected() && m_device.mode() == BHL2::eDFUModeDFU) {
        BHL2::DFU::GetStatus status{};
        auto const image = FWL::QuillonDeckmateQ7();
        bool written = false;
        try {
            written = m_device.writeImage(image.data(), static_cast<std::uint32_t>(image.size()), status);
        } catch (boost::thread_interrupted const&) {
            // Given up (the user quit) at one of the download's waits, never
            // between a request and its status poll. The controller is told to
            // drop the download and rests in DFU mode's idle state, where the
            // next start finds it and can update it. No final wait, no result.
            m_device.sendDFUAbort();
            m_device.disconnect();
            return;
        }
        r = 1;
        if (!written) {
            m_device.sendDFUAbort();
            r = -2;
        }
        m_device.returnToAPPMode();
        m_device.disconnect();
        // Leaves with boost::thread_interrupted, without a result, when the
        // download has been given up. A wait of the update protocol, so that it
        // is scaled and observed like the DFU client's own.
        BHL2::ProtocolWaits::wait(kFinalWait);
    }
    std::lock_guard guard(m_resultLock);
    if (!m_resultAbandoned)
        storeResult(result, r);
}

void QDQ7UpdaterUpgradeLogic::getDeviceInfo(BHL2::USBDeviceInfo& info, std::string& installed,
                                            std::string& available, bool& updateAvailable)
{
    available = versionText(FWL::kQuillonDeckmateQ7VersionMajor, FWL::kQuillonDeckmateQ7VersionMinor,
                            FWL::kQuillonDeckmateQ7VersionPatch);
    if (!m_device.isConnected()) {
        info.versionNumber = 0;
        updateAvailable = false;
        return;
    }
    info = m_device.deviceInfo();
    unsigned const v = info.versionNumber;
    installed = versionText(v >> 8, (v >> 4) & 0xF, v & 0xF);
    updateAvailable = v < FWL::kQuillonDeckmateQ7BCDVersion;
}

bool QDQ7UpdaterUpgradeLogic::isUpdateRunning()
{
    if (!m_worker.joinable())
        return false;
    return !m_worker.try_join_for(joinWait());
}

void QDQ7UpdaterUpgradeLogic::applicationCloseRequest()
{
    if (!m_worker.joinable() || m_worker.try_join_for(joinWait()))
        return;
    giveUpWorker();
}

void QDQ7UpdaterUpgradeLogic::giveUpWorker()
{
    {
        std::lock_guard guard(m_resultLock);
        m_resultAbandoned = true;
    }
    m_worker.interrupt();
}

void QDQ7UpdaterUpgradeLogic::createDebugWindow(BWL::Window<UIA::StandaloneWindow>*) {}

void QDQ7UpdaterUpgradeLogic::onDeviceFound(BHL2::USBDeviceOSHandle const& handle,
                                            BHL2::USBDeviceFilter const&)
{
    m_device.connect(handle);
}

void QDQ7UpdaterUpgradeLogic::setProgressObserver(BHL2::DFUDevice::ProgressObserver observer)
{
    m_device.setProgressObserver(std::move(observer));
}

std::string QDQ7UpdaterUpgradeLogic::lastConnectError() const
{
    return m_device.lastConnectError();
}

} // namespace BV
