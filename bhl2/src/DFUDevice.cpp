/*
 * Drives a USB device through DFU: it reads the DFU interface from the configuration descriptor,
 * switches between application and DFU mode, and downloads a firmware image block by block.
 * postConnect clears the cached DFU fields and calls queryDFUInfo. The mode, attributes, detach
 * time-out and transfer size that queryDFUInfo finds then steer each later step, and they are read
 * under lock(). writeImage needs DFU mode: it sends blocks through writeDFUData, which polls
 * GETSTATUS while a block is busy, then sends the empty final block and follows manifestation.
 * During a non-tolerant manifestation it searches again for the device in application mode through
 * onManifestedDeviceFound. reconnectInDFUMode disconnects, waits for re-enumeration and reconnects
 * only to a device with the same serial number.
 */
#include "BHL2/DFUDevice.h"

#include "BHL2/KnownIDs.h"
#include "BHL2/Logging.h"
#include "BHL2/ProtocolWaits.h"
#include "BHL2/USBDescriptor.h"
#include "BHL2/USBDeviceDB.h"
#include "BHL2/USBDeviceFactory.h"
#include "BHL2/USBDeviceOSImpl.h"
#include "bv/waits.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace BV::BHL2 {

using namespace std::chrono_literals;

namespace {

// The category of this file's traces.
constexpr char const* kCategory = "DFUDevice";

// The pause that lets a detached device leave the bus and come back in DFU mode.
constexpr auto kReenumerationPause = 2500ms;
// Longest wait between two status polls of a busy block.
constexpr std::uint32_t kMaxPollWaitMs = 1000;
// Manifestation periods of tolerant and non-tolerant devices.
constexpr auto kTolerantPeriod = 1s;
// A non-tolerant device is looked for in application mode once per 10-second period.
constexpr auto kNonTolerantPeriod = 10s;
// A tolerant device that stays in dfuMANIFEST longer than this many periods is
// given up, rather than waited for without end.
constexpr unsigned kMaxTolerantPeriods = 300;
// A block the device keeps answering dfuDNBUSY for longer than this is given
// up, rather than polled without end (other Linux firmware tools use the same
// bound).
constexpr std::chrono::milliseconds kMaxBusyTime = 120s;

// Traces the request name, the numeric status and its text under this file's category.
void traceFailure(char const* request, USBDevice::Status status)
{
    Logging::traceCategory(kCategory, "%s: %s failed with status 0x%x (%s)\n", kCategory, request, status,
                           USBDevice::statusAsString(status));
}

} // namespace

DFUDevice::~DFUDevice() = default;

// This getter and the ones below take lock(), so they read the values that queryDFUInfo stores
// under the same lock.
eDFUMode DFUDevice::mode() const
{
    std::lock_guard guard(lock());
    return m_eMode;
}

std::uint8_t DFUDevice::attributes() const
{
    std::lock_guard guard(lock());
    return m_bmAttributes;
}

std::uint16_t DFUDevice::detachTimeOut() const
{
    std::lock_guard guard(lock());
    return m_wDetachTimeOut;
}

std::uint16_t DFUDevice::transferSize() const
{
    std::lock_guard guard(lock());
    return m_wTransferSize;
}

std::uint16_t DFUDevice::interfaceNumber() const
{
    std::lock_guard guard(lock());
    return m_wInterface;
}

void DFUDevice::setProgressObserver(ProgressObserver observer)
{
    // This is stored without the lock; writeImage calls it with the bytes sent so far after each
    // block.
    m_progress = std::move(observer);
}

bool DFUDevice::connect(USBDeviceOSHandle const& handle)
{
    std::lock_guard guard(lock());
    // Fails when no DFU interface was found, even if the handle itself connected.
    return connectHandle(handle) && isConnected() && m_eMode != eDFUModeNone;
}

void DFUDevice::postConnect()
{
    USBDevice::postConnect();
    // Nothing learnt from an earlier device may survive: a device whose
    // configuration cannot be read has no known DFU interface.
    m_eMode = eDFUModeNone;
    m_bmAttributes = 0;
    m_wDetachTimeOut = 0;
    m_wTransferSize = 0;
    // The result is ignored: when the descriptor cannot be read, the fields stay cleared and the
    // mode stays None.
    queryDFUInfo();
}

// Returns false only when there is no interface or no readable configuration. If no DFU interface
// is found, it still returns true, with the fields cleared.
bool DFUDevice::queryDFUInfo()
{
    std::lock_guard guard(lock());
    if (!osImpl().interface())
        return false;
    std::vector<std::uint8_t> const* configuration = osImpl().getConfigurationDescriptor();
    // Bytes 2 and 3 hold wTotalLength, so fewer than 4 bytes cannot be walked.
    if (!configuration || configuration->size() < 4)
        return false;

    std::uint8_t const* bytes = configuration->data();
    // wTotalLength is clamped to the bytes actually held, so a device that claims more cannot make
    // the walk read past the buffer. For example, a claimed 0x40 with 32 bytes held gives 32.
    std::uint32_t remaining = std::min<std::uint32_t>(bytes[2] | (bytes[3] << 8),
                                                      static_cast<std::uint32_t>(configuration->size()));
    auto const* descriptor = reinterpret_cast<USB::DescriptorHeader const*>(bytes);
    auto isDFUInterface = [](USB::DescriptorHeader const* d) {
        auto const* b = reinterpret_cast<std::uint8_t const*>(d);
        // An interface descriptor (type 4) of class 0xFE, subclass 1 (DFU), with protocol 0, 1 or
        // 2.
        return d->bLength >= 9 && d->bDescriptorType == 4 && b[5] == 0xFE && b[6] == 1 && b[7] <= 2;
    };
    while (descriptor) {
        if (!isDFUInterface(descriptor)) {
            descriptor = USB::Descriptor::getNext(descriptor, remaining);
            continue;
        }
        auto const* functional = USB::Descriptor::getNext(descriptor, remaining);
        // The DFU functional descriptor (type 0x21) must come directly after the interface. It
        // needs at least 7 bytes for bmAttributes, wDetachTimeOut and wTransferSize.
        if (functional && functional->bLength >= 7 && functional->bDescriptorType == 0x21) {
            auto const* i = reinterpret_cast<std::uint8_t const*>(descriptor);
            auto const* f = reinterpret_cast<std::uint8_t const*>(functional);
            m_wInterface = i[2];
            std::uint8_t const protocol = i[7];
            // Protocol 1 is the runtime interface of application mode and 2 is DFU mode. For
            // protocol 0, interface number 0 is taken as DFU mode.
            if (protocol == 1)
                m_eMode = eDFUModeAPP;
            else if (protocol == 2)
                m_eMode = eDFUModeDFU;
            else
                m_eMode = i[2] == 0 ? eDFUModeDFU : eDFUModeAPP;
            m_bmAttributes = f[2];
            // Both 16-bit fields are little-endian.
            m_wDetachTimeOut = static_cast<std::uint16_t>(f[3] | (f[4] << 8));
            m_wTransferSize = static_cast<std::uint16_t>(f[5] | (f[6] << 8));
            return true;
        }
        // The descriptor after a DFU interface is not itself taken for one.
        descriptor = functional ? USB::Descriptor::getNext(functional, remaining) : nullptr;
    }
    m_eMode = eDFUModeNone;
    m_bmAttributes = 0;
    m_wDetachTimeOut = 0;
    m_wTransferSize = 0;
    return true;
}

USBDevice::Status DFUDevice::sendRequest(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                         std::uint16_t length, void* data, std::uint32_t* done)
{
    Request r;
    r.bmRequestType = requestType;
    r.bRequest = request;
    r.wValue = value;
    // wIndex is the DFU interface found by queryDFUInfo, so each DFU request addresses that
    // interface.
    r.wIndex = interfaceNumber();
    r.wLength = length;
    r.pData = data;
    r.wLenDone = 0;
    Status const status = controlTransfer(r);
    // `done` receives the bytes the transfer moved, which callers compare with the length they
    // asked for.
    if (done)
        *done = r.wLenDone;
    return status;
}

bool DFUDevice::readStatus(DFU::GetStatus& status)
{
    std::uint32_t done = 0;
    Status const result = sendRequest(DFU::kRequestTypeIn, DFU::kRequestGetStatus, 0, 6, &status, &done);
    // A short reply counts as a failure; a 5-byte GETSTATUS is traced even though the transfer
    // itself succeeded.
    if (result == kStatusSuccess && done == 6)
        return true;
    traceFailure("DFU_GETSTATUS", result);
    return false;
}

bool DFUDevice::readState(std::uint8_t& state)
{
    std::uint32_t done = 0;
    Status const result = sendRequest(DFU::kRequestTypeIn, DFU::kRequestGetState, 0, 1, &state, &done);
    if (result == kStatusSuccess && done == 1)
        return true;
    traceFailure("DFU_GETSTATE", result);
    return false;
}

bool DFUDevice::sendModeRequest(std::uint8_t request, char const* name, std::uint16_t value)
{
    // Mode requests carry no data. For DFU_DETACH, `value` carries wDetachTimeOut.
    Status const status = sendRequest(DFU::kRequestTypeOut, request, value, 0, nullptr);
    if (status != kStatusSuccess)
        traceFailure(name, status);
    return status == kStatusSuccess;
}

bool DFUDevice::sendDFUDetach()
{
    // Without bitWillDetach, the vendor request that resets into DFU mode is sent instead.
    if (attributes() & DFU::kAttrWillDetach)
        return sendModeRequest(DFU::kRequestDetach, "DFU_DETACH", detachTimeOut());
    return sendModeRequest(DFU::kRequestXMOSResetIntoDFU, "XMOS_DFU_RESETINTODFU", 0);
}

bool DFUDevice::returnToAPPMode()
{
    // Nothing is sent when the device is already connected in application mode.
    if (isConnected() && mode() == eDFUModeAPP)
        return true;
    if (attributes() & DFU::kAttrWillDetach)
        return sendModeRequest(DFU::kRequestDetach, "DFU_DETACH", detachTimeOut());
    return sendModeRequest(DFU::kRequestXMOSResetFromDFU, "XMOS_DFU_RESETFROMDFU", 0);
}

bool DFUDevice::sendDFUAbort()
{
    return sendModeRequest(DFU::kRequestAbort, "DFU_ABORT", 0);
}

bool DFUDevice::reconnectInDFUMode()
{
    if (isConnected() && mode() == eDFUModeDFU)
        return true;
    // The ids and serial number are taken now, while still connected, so the device can be matched
    // after it returns in DFU mode.
    USBDeviceInfo const info = deviceInfo();
    std::uint16_t const vendorID = info.vendorID;
    std::uint16_t const productID = info.productID;
    std::string const serial = info.serialNumber;

    USBDeviceFilter const* chosen = nullptr;
    // The device database is looked up by the application-mode ids, with the generic list of
    // devices as the fallback.
    if (vendorID != 0 && productID != 0)
        chosen = USBDeviceDB::findBVUSBFilter(productID, vendorID);
    if (!chosen)
        chosen = &USBDeviceDB::BVUSBDevices;

    if (isConnected()) {
        disconnect();
        // Waits for the device to leave the bus and enumerate again in DFU mode.
        ProtocolWaits::wait(kReenumerationPause);
    }

    // The same filter, but with the product id changed to its DFU-mode form.
    USBDeviceFilter const filter(chosen->type, chosen->guid, chosen->className.c_str(), chosen->vendorID,
                                 dfuModeProductID(productID));
    if (!filter.className.empty())
        runDiscoveryPass(filter,
                         [this, &serial](USBDeviceOSHandle const& handle, USBDeviceFilter const& found) {
                             reconnect(handle, found, serial);
                         });
    // Connected only if a discovered handle passed reconnect().
    return isConnected();
}

void DFUDevice::reconnect(USBDeviceOSHandle const& handle, USBDeviceFilter const& filter,
                          std::string const& serial)
{
    // The first accepted handle wins, and later ones found in the same pass are ignored.
    if (isConnected())
        return;
    // Without a known serial number, the first device found is taken.
    if (serial.empty()) {
        connect(handle);
        return;
    }
    USBDeviceInfo info;
    if (!USBDeviceFactory::getDeviceInfoForOSHandleWithFilter(handle, filter, info, true)) {
        // A device whose serial number cannot be read may be ours: when the
        // reason is that it cannot be opened (no access to its node in this
        // mode), that is what the user has to learn.
        if (auto device = OSImpl::getUSBDeviceInterfaceFor(handle.service)) {
            std::string message;
            if (Status const status = device->open(message); status != kStatusSuccess) {
                std::lock_guard guard(lock());
                osImpl().recordOpenFailure(status, message);
            }
        }
        return;
    }
    // A device with another serial number is skipped, so another unit on the bus is not taken by
    // mistake.
    if (info.serialNumber == serial)
        connect(handle);
}

bool DFUDevice::writeDFUData(DFUClient::Payload const& payload, DFU::GetStatus& status)
{
    // A block never holds more than the payload record carries.
    if (payload.wLength > DFUClient::kMaxBlockSize) {
        Logging::traceError("%s: DFU_DNLOAD of %u bytes refused, a block holds at most %u\n", kCategory,
                       unsigned(payload.wLength), unsigned(DFUClient::kMaxBlockSize));
        return false;
    }
    // For this OUT request the data is only sent, so the const_cast is used only to pass it along.
    Status const result = sendRequest(DFU::kRequestTypeOut, DFU::kRequestDnload, payload.wBlockNum,
                                      payload.wLength, const_cast<std::uint8_t*>(payload.data));
    if (result != kStatusSuccess) {
        traceFailure("DFU_DNLOAD", result);
        return false;
    }
    // How long the device has been busy with this block: the poll time-outs
    // waited, or the time that passed, whichever is more (a device answering
    // with a poll time-out of 0 is polled at once and asks for no wait).
    std::chrono::milliseconds waited{0};
    auto const busySince = std::chrono::steady_clock::now();
    // The loop ends on a failed read, an error status or the block leaving dfuDNBUSY; only
    // dfuDNLOAD_IDLE counts as success.
    for (;;) {
        if (!readStatus(status))
            return false;
        if (status.bStatus != DFU::OK)
            return false;
        if (status.bState != DFU::dfuDNBUSY)
            return status.bState == DFU::dfuDNLOAD_IDLE;
        // If the device answers with poll time-out 0, `waited` stays 0 and the clock bounds the
        // wait. With scaled 1000 ms waits, `waited` reaches 120 s after 120 polls.
        auto const busy = std::max<std::chrono::milliseconds>(
            waited,
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - busySince));
        if (busy >= kMaxBusyTime) {
            Logging::traceError("%s: the device stayed busy (dfuDNBUSY) with block %u for %u s; download given up\n",
                                kCategory, unsigned(payload.wBlockNum),
                                unsigned(std::chrono::duration_cast<std::chrono::seconds>(busy).count()));
            // Marks the give-up, so the caller sees a non-OK status rather than the last busy
            // reply.
            status.bStatus = DFU::errUNKNOWN;
            return false;
        }
        // Each wait is capped at 1 s; for example, a bwPollTimeout of 5000 gives 1000.
        std::chrono::milliseconds const wait(std::min(status.pollTimeout(), kMaxPollWaitMs));
        if (wait.count() != 0)
            ProtocolWaits::wait(wait);
        else
            bv::waits::sleep_for(wait); // no pause, but a download given up stops here too
        waited += wait;
    }
}

// Accepts only the device whose application-mode product id and serial number match this device.
// It then connects to it and sets `state`, which ends writeImage's loop with success.
void DFUDevice::onManifestedDeviceFound(USBDeviceOSHandle const& handle, std::uint8_t& state)
{
    USBDeviceInfo found;
    auto device = USBDevice::OSImpl::getUSBDeviceInterfaceFor(handle.service);
    if (!USBDevice::OSImpl::getDeviceInfo(device.get(), found, true))
        return;
    device.reset();
    USBDeviceInfo const own = deviceInfo();
    if (appModeProductID(own.productID) != found.productID || found.serialNumber != own.serialNumber)
        return;
    disconnect();
    connect(handle);
    state = DFU::dfuMANIFEST_WAIT_RESET;
}

bool DFUDevice::writeImage(std::uint8_t const* image, std::uint32_t length, DFU::GetStatus& status)
{
    // Zeroed first, so the early failures below set only bStatus.
    std::memset(&status, 0, sizeof status);
    if (!image || length == 0) {
        status.bStatus = DFU::errTARGET;
        return false;
    }
    if (mode() != eDFUModeDFU) {
        status.bStatus = DFU::errWRITE;
        return false;
    }
    std::uint32_t const blockSize = transferSize();
    // The block size must be nonzero and smaller than kMaxBlockSize, which is rejected too.
    if (blockSize == 0 || blockSize >= DFUClient::kMaxBlockSize) {
        status.bStatus = DFU::errUNKNOWN;
        Logging::traceError("%s: Unsupported wTransferSize (%d)\n", kCategory, int(blockSize));
        return false;
    }

    // One record for the whole download.
    auto payload = std::make_unique<DFUClient::Payload>();
    // For example, 10000 bytes in 4096-byte blocks gives blocks 0 and 1 full, 1808 bytes as block
    // 2, and then the empty block also numbered 2. A length of 0x60000 gives 96 full blocks and an
    // empty block 96.
    std::uint32_t const fullBlocks = length / blockSize;
    std::uint32_t const rest = length % blockSize;
    std::uint32_t sent = 0;
    // `sent` advances only after a block succeeds, so it is also the offset of the next block's
    // bytes in `image`.
    auto sendBlock = [&](std::uint32_t number, std::uint32_t size) {
        payload->wBlockNum = static_cast<std::uint16_t>(number);
        payload->wLength = static_cast<std::uint16_t>(size);
        std::memcpy(payload->data, image + sent, size);
        if (!writeDFUData(*payload, status))
            return false;
        sent += size;
        if (m_progress)
            m_progress(sent, length);
        return true;
    };
    for (std::uint32_t block = 0; block < fullBlocks; ++block)
        if (!sendBlock(block, blockSize))
            return false;
    if (rest != 0 && !sendBlock(fullBlocks, rest))
        return false;

    // The final, empty block repeats the partial block's number (or takes the
    // next one after full blocks only).
    Status const result = sendRequest(DFU::kRequestTypeOut, DFU::kRequestDnload,
                                      static_cast<std::uint16_t>(fullBlocks), 0, nullptr);
    if (result != kStatusSuccess) {
        traceFailure("DFU_DNLOAD", result);
        status.bStatus = DFU::errUNKNOWN;
        return false;
    }

    // Starts at dfuERROR, which the loop below treats as an unexpected state and fails with
    // errUNKNOWN.
    std::uint8_t state = DFU::dfuERROR;
    readState(state);

    USBDeviceFactory factory;
    // Discovery during a non-tolerant wait calls onManifestedDeviceFound, which can switch `state`
    // to dfuMANIFEST_WAIT_RESET.
    factory.setCallbacks([this, &state](USBDeviceOSHandle const& handle,
                                        USBDeviceFilter const&) { onManifestedDeviceFound(handle, state); },
                         {});

    if (status.bStatus != DFU::OK)
        return false;

    // A tolerant device is read with GETSTATE every second. For a non-tolerant device, the loop
    // waits in 10-second periods and looks for it in application mode.
    bool const tolerant = (attributes() & DFU::kAttrManifestationTolerant) != 0;
    auto const period = tolerant ? kTolerantPeriod : kNonTolerantPeriod;
    std::uint32_t waitedSeconds = 0;
    unsigned tolerantPeriods = 0;
    while (status.bStatus == DFU::OK) {
        switch (state) {
        case DFU::appIDLE:
        case DFU::dfuMANIFEST_WAIT_RESET:
            status.bState = state;
            status.bStatus = DFU::OK;
            return true;
        // A device back in dfuIDLE has finished; a final GETSTATUS must confirm OK.
        case DFU::dfuIDLE:
            if (!readStatus(status))
                return false;
            return status.bStatus == DFU::OK;
        case DFU::dfuMANIFEST_SYNC:
            // A failed GETSTATUS read does not stop the loop here; only an error that the device
            // reports does.
            if (readStatus(status) && status.bStatus != DFU::OK)
                return false;
            state = DFU::dfuMANIFEST;
            break;
        case DFU::dfuMANIFEST:
            // Checked before the wait, so a tolerant device gets at most 300 waits.
            if (tolerant && tolerantPeriods == kMaxTolerantPeriods) {
                status.bStatus = DFU::errUNKNOWN;
                return false;
            }
            ProtocolWaits::wait(period);
            if (tolerant) {
                ++tolerantPeriods;
                if (!readState(state)) {
                    status.bStatus = DFU::errUNKNOWN;
                    return false;
                }
            } else {
                // With a detach time-out of 20, the loop gives up on the fourth pass, after four
                // 10-second waits, when 30 exceeds 20.
                if (waitedSeconds > detachTimeOut()) {
                    status.bStatus = DFU::errUNKNOWN;
                    return false;
                }
                std::uint16_t const appProduct = appModeProductID(deviceInfo().productID);
                if (appProduct != 0) {
                    USBDeviceFilter const* filter = USBDeviceDB::findBVUSBFilter(appProduct);
                    if (filter && !filter->className.empty()) {
                        // Runs one discovery pass for application-mode devices, whose callback may
                        // end the wait, and then releases it.
                        factory.initWithDeviceFilter(*filter, false);
                        factory.deInit();
                    }
                }
            }
            waitedSeconds += static_cast<std::uint32_t>(std::chrono::seconds(period).count());
            break;
        default:
            // Any other state, including the initial dfuERROR, ends with errUNKNOWN.
            status.bStatus = DFU::errUNKNOWN;
            return false;
        }
    }
    return false;
}

} // namespace BV::BHL2
