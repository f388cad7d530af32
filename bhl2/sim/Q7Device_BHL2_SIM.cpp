/*
 * Simulates a Q7 controller whose application exposes a DFU runtime interface and whose loader
 * runs the DFU download state machine, with faults chosen through Q7Config. All state lives in
 * tImpl behind one mutex. control routes each setup packet to standard, runtime or loader
 * handling, and these may choose a change of presence on the bus. applyChange then updates the
 * mode, the request is logged, and reenumerate tells the link. busReset completes a detach that
 * waits for a reset, or reboots out of the loader. Downloaded blocks accumulate in image and are
 * checked when manifestation starts.
 */
#include "BHL2/Sim/Q7Device.h"

#include "BHL2/DFUDevice.h"
#include "BHL2/Sim/DescriptorDevice.h"

#include <algorithm>
#include <cstring>

namespace BV::BHL2::Sim {

namespace {

// In the application the HID interface is 0, so DFU is interface 1; the loader has only the DFU
// interface, numbered 0.
constexpr std::uint8_t kAppDFUInterface = 1;
constexpr std::uint8_t kLoaderDFUInterface = 0;

void put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Copies no more than the host's buffer holds and reports the count copied.
tReply copyOut(std::vector<std::uint8_t> const& bytes, std::span<std::uint8_t> data)
{
    std::size_t const n = std::min(bytes.size(), data.size());
    if (n != 0)
        std::memcpy(data.data(), bytes.data(), n);
    return tReply::ok(static_cast<std::uint32_t>(n));
}

} // namespace

struct Q7Device::tImpl
{
    mutable std::mutex lock;
    Q7Config config;
    bool dfuMode = false;
    std::uint8_t state = DFU::appIDLE;
    std::uint8_t status = DFU::OK;
    std::uint16_t installedVersion = 0;
    // Decides where a reboot lands: the application when true, the loader otherwise.
    bool firmwareValid = true;
    std::string serial;

    // The download in progress.
    std::vector<std::uint8_t> image;
    // Set once a block would push image past kQ7ImageSize; such blocks are not stored.
    bool overflow = false;
    std::uint32_t blocks = 0; // data blocks received
    // Compared against the number of the final empty block.
    std::uint16_t lastBlockNumber = 0;
    // dfuDNBUSY replies still to give for the current block.
    std::uint32_t pendingBusy = 0;
    // Keeps the short-status fault to a single reply per download.
    bool shortStatusDone = false;
    bool manifestStarted = false;
    bool manifestDone = false;
    // Status or state reads that remain in dfuMANIFEST before manifestation finishes.
    std::uint32_t manifestPollsLeft = 0;

    std::vector<tLoggedRequest> log;

    std::uint8_t bmAttributes() const
    {
        // Download is always advertised; the other attributes follow the config.
        std::uint8_t attributes = DFU::kAttrCanDnload;
        if (config.manifestationTolerant)
            attributes |= DFU::kAttrManifestationTolerant;
        if (config.willDetach)
            attributes |= DFU::kAttrWillDetach;
        return attributes;
    }

    std::uint8_t dfuInterface() const { return dfuMode ? kLoaderDFUInterface : kAppDFUInterface; }

    // The loader reports the product ID from dfuModeProductID and loaderVersion as its version;
    // the application reports installedVersion, which programming may replace with newVersion.
    std::vector<std::uint8_t> deviceDescriptor() const
    {
        return DescriptorDevice::makeDeviceDescriptor(
            config.vendorID, dfuMode ? dfuModeProductID(config.productID) : config.productID,
            dfuMode ? config.loaderVersion : installedVersion);
    }

    std::vector<std::uint8_t> configurationDescriptor() const
    {
        // Header: 2 interfaces in the application and 1 in the loader, configuration value 1,
        // attributes 0x80, and 50 in max power (units of 2 mA, so 100 mA). The total length in
        // bytes 2 and 3 is filled in last.
        std::vector<std::uint8_t> c{9, 2, 0, 0, static_cast<std::uint8_t>(dfuMode ? 1 : 2), 1, 0, 0x80, 50};
        if (!dfuMode) {
            // The application's HID interface 0 uses one endpoint, class 3.
            c.insert(c.end(), {9, 4, 0, 0, 1, 3, 0, 0, 0});                // HID interface
            c.insert(c.end(), {9, 0x21, 0x11, 0x01, 0, 1, 0x22, 0x20, 0}); // HID descriptor
            c.insert(c.end(), {7, 5, 0x81, 3, 64, 0, 1});                  // interrupt IN endpoint
        }
        // The DFU interface has class 0xFE, subclass 1, protocol 1 at run time and 2 in the
        // loader.
        c.insert(c.end(),
                 {9, 4, dfuInterface(), 0, 0, 0xFE, 1, static_cast<std::uint8_t>(dfuMode ? 2 : 1), 0});
        // The DFU functional descriptor: attributes, then detach timeout, transfer size and DFU
        // version 0x0110, each low byte first.
        c.insert(c.end(), {9, 0x21, bmAttributes()});
        put16(c, config.detachTimeOut);
        put16(c, config.transferSize);
        put16(c, 0x0110);
        // Totals: 9+9+9+7+9+9 = 52 bytes in the application, 9+9+9 = 27 in the loader.
        c[2] = static_cast<std::uint8_t>(c.size() & 0xFF);
        c[3] = static_cast<std::uint8_t>(c.size() >> 8);
        return c;
    }

    // image is left as is, so receivedImage still shows the last download; block 0 of a new
    // download clears it.
    void resetDownload()
    {
        overflow = false;
        blocks = 0;
        lastBlockNumber = 0;
        pendingBusy = 0;
        shortStatusDone = false;
        manifestStarted = false;
        manifestDone = false;
        manifestPollsLeft = 0;
    }

    // The loader runs the DFU state machine from dfuIDLE.
    void enterLoader()
    {
        dfuMode = true;
        state = DFU::dfuIDLE;
        status = DFU::OK;
        resetDownload();
    }

    // A reboot: the application if there is a usable one, else the loader again.
    void enterApplication()
    {
        if (firmwareValid) {
            dfuMode = false;
            state = DFU::appIDLE;
            status = DFU::OK;
            resetDownload();
        } else {
            enterLoader();
        }
    }

    tReply stallDFU()
    {
        // A stall in the loader enters dfuERROR with errSTALLEDPKT, keeping the first error's
        // status if already there; the application's state is not changed.
        if (dfuMode && state != DFU::dfuERROR) {
            status = DFU::errSTALLEDPKT;
            state = DFU::dfuERROR;
        }
        return tReply::stall();
    }

    tReply statusReply(std::span<std::uint8_t> data, std::uint8_t replyState, std::uint32_t pollTimeout)
    {
        // The six-byte DFU status: bStatus, a 24-bit poll timeout low byte first, bState, then 0.
        // A timeout of 500 (0x0001F4) gives 0xF4, 0x01, 0x00.
        std::vector<std::uint8_t> const bytes{status,
                                              static_cast<std::uint8_t>(pollTimeout & 0xFF),
                                              static_cast<std::uint8_t>((pollTimeout >> 8) & 0xFF),
                                              static_cast<std::uint8_t>((pollTimeout >> 16) & 0xFF),
                                              replyState,
                                              0};
        return copyOut(bytes, data);
    }

    std::uint8_t validateImage() const
    {
        // The image stores its IDs high byte first, unlike USB fields.
        auto be16 = [&](std::size_t offset) {
            return static_cast<std::uint16_t>((image[offset] << 8) | image[offset + 1]);
        };
        // The ID check comes first and runs whenever the IDs fit, so a foreign image gives errFILE
        // even when its size is also wrong.
        if (image.size() >= kQ7ImageIdsOffset + 4 &&
            (be16(kQ7ImageIdsOffset) != config.vendorID || be16(kQ7ImageIdsOffset + 2) != config.productID))
            return DFU::errFILE;
        if (overflow || image.size() != kQ7ImageSize)
            return DFU::errVERIFY;
        // The trailer is compared over all but its last byte.
        if (std::memcmp(image.data() + kQ7ImageTrailerOffset, kQ7ImageTrailer, sizeof kQ7ImageTrailer - 1) !=
            0)
            return DFU::errVERIFY;
        return DFU::OK;
    }

    void programmed(bool success)
    {
        // A failure clears firmwareValid, so the next reboot lands in the loader; keepOldVersion
        // leaves the reported version unchanged after success.
        firmwareValid = success;
        if (success && !config.faults.keepOldVersion)
            installedVersion = config.newVersion;
    }

    // One status or state read while a tolerant device manifests.
    void advanceManifestation()
    {
        // This fault keeps the device in dfuMANIFEST no matter how often it is polled.
        if (config.faults.manifestationNeverEnds)
            return;
        // With manifestPolls 2, two reads stay in dfuMANIFEST and the third finishes.
        if (manifestPollsLeft > 0) {
            --manifestPollsLeft;
            return;
        }
        if (config.faults.manifestationFails) {
            programmed(false);
            status = DFU::errPROG;
            state = DFU::dfuERROR;
            return;
        }
        programmed(true);
        manifestDone = true;
        // manifestDone makes the next GETSTATUS in dfuMANIFEST_SYNC return to dfuIDLE instead of
        // validating again.
        state = DFU::dfuMANIFEST_SYNC;
    }

    // What a request does to the device's presence on the bus.
    enum eChange
    {
        eStay,
        eToLoader,
        eToApplication,
        // eVanish leaves the bus for good; eManifestAway reboots after a manifestation that
        // happens off the bus.
        eVanish,
        eManifestAway
    };

    bool isDFURequest(tSetup const& setup) const
    {
        // A class request to an interface counts as DFU only when it names the current DFU
        // interface, so in the loader a request to interface 1 is not one.
        return (setup.bmRequestType & 0x60) == 0x20 && (setup.bmRequestType & 0x1F) == 1 &&
               (setup.wIndex & 0xFF) == dfuInterface();
    }

    // GET_DESCRIPTOR, GET_STATUS and the requests every device accepts.
    tReply standardRequest(tSetup const& setup, std::span<std::uint8_t> data)
    {
        if (setup.bRequest == 6 && setup.bmRequestType == 0x80) {
            std::uint8_t const kind = setup.wValue >> 8;
            std::uint8_t const index = setup.wValue & 0xFF;
            // Device and configuration descriptors answer only index 0; any other index stalls.
            if (kind == 1 && index == 0)
                return copyOut(deviceDescriptor(), data);
            if (kind == 2 && index == 0)
                return copyOut(configurationDescriptor(), data);
            // String 0 lists the one language ID, 0x0409.
            if (kind == 3 && index == 0)
                return copyOut({4, 3, 0x09, 0x04}, data);
            if (kind == 3 && index == 1)
                return copyOut(DescriptorDevice::makeString(config.manufacturer), data);
            if (kind == 3 && index == 2)
                return copyOut(DescriptorDevice::makeString(config.product), data);
            if (kind == 3 && index == 3)
                return copyOut(DescriptorDevice::makeString(serial), data);
            return tReply::stall();
        }
        // GET_STATUS to any recipient answers two zero bytes.
        if (setup.bRequest == 0 && (setup.bmRequestType & 0x80))
            return copyOut({0, 0}, data); // GET_STATUS
        // These are accepted without changing any state.
        if (setup.bRequest == 9 || setup.bRequest == 11 || setup.bRequest == 1 || setup.bRequest == 3)
            return tReply::ok(); // SET_CONFIGURATION, SET_INTERFACE, CLEAR/SET_FEATURE
        // Standard requests stall without stallDFU, so they never move the loader into dfuERROR.
        return tReply::stall();
    }

    // The DFU runtime interface of the application.
    tReply runtimeRequest(tSetup const& setup, std::span<std::uint8_t> data, eChange& change)
    {
        switch (setup.bRequest) {
        case DFU::kRequestDetach:
            // DETACH is accepted only from appIDLE.
            if (state != DFU::appIDLE)
                return tReply::stall();
            // A controller that detaches itself goes to the loader at once; otherwise it waits in
            // appDETACH for busReset.
            if (config.willDetach)
                change = config.faults.neverReturnAfterDetach ? eVanish : eToLoader;
            else
                state = DFU::appDETACH; // waits for a USB reset
            return {};
        case DFU::kRequestGetStatus:
            return statusReply(data, state, 0);
        case DFU::kRequestGetState:
            return copyOut({state}, data);
        case DFU::kRequestXMOSResetIntoDFU:
            // The XMOS reset into DFU is the path for controllers that do not detach themselves;
            // with willDetach it stalls.
            if (config.willDetach)
                return tReply::stall();
            change = config.faults.neverReturnAfterDetach ? eVanish : eToLoader;
            return {};
        default:
            return tReply::stall();
        }
    }

    // The loader's DFU state machine.
    tReply loaderRequest(tSetup const& setup, std::span<std::uint8_t> data, eChange& change)
    {
        switch (setup.bRequest) {
        case DFU::kRequestDnload:
            return download(setup, data, change);
        case DFU::kRequestGetStatus:
            return loaderStatus(data, change);
        case DFU::kRequestGetState:
            // GETSTATE also counts as a manifestation poll.
            if (state == DFU::dfuMANIFEST)
                advanceManifestation();
            // The shortStateReplies fault answers with no data at all.
            return config.faults.shortStateReplies ? tReply::ok(0) : copyOut({state}, data);
        case DFU::kRequestClrStatus:
            // CLRSTATUS is valid only in dfuERROR; elsewhere the stall itself puts the loader into
            // dfuERROR.
            if (state != DFU::dfuERROR)
                return stallDFU();
            status = DFU::OK;
            state = DFU::dfuIDLE;
            resetDownload();
            return {};
        case DFU::kRequestAbort:
            // ABORT is refused in the busy, manifesting and error states.
            if (state != DFU::dfuIDLE && state != DFU::dfuDNLOAD_SYNC && state != DFU::dfuDNLOAD_IDLE &&
                state != DFU::dfuMANIFEST_SYNC && state != DFU::dfuUPLOAD_IDLE)
                return stallDFU();
            state = DFU::dfuIDLE;
            resetDownload();
            return {};
        case DFU::kRequestDetach:
            // This controller leaves its loader on DFU_DETACH when it detaches by itself.
            if (!config.willDetach)
                return stallDFU();
            change = eToApplication;
            return {};
        case DFU::kRequestXMOSResetFromDFU:
            // Mirrors DETACH: the XMOS reset is only for controllers that do not detach
            // themselves.
            if (config.willDetach)
                return stallDFU();
            change = eToApplication;
            return {};
        default:
            return stallDFU();
        }
    }

    // DFU_DNLOAD: a data block, or the final empty one.
    tReply download(tSetup const& setup, std::span<std::uint8_t> data, eChange& change)
    {
        // Blocks are accepted only between blocks and never longer than the advertised transfer
        // size.
        if ((state != DFU::dfuIDLE && state != DFU::dfuDNLOAD_IDLE) || setup.wLength > config.transferSize)
            return stallDFU();
        if (setup.wLength == 0) {
            // The final empty block: ours repeats the last block's number after a
            // partial block, other clients send the next number; both are fine.
            bool const numberOK = setup.wValue == lastBlockNumber ||
                                  setup.wValue == static_cast<std::uint16_t>(lastBlockNumber + 1);
            // An empty block from dfuIDLE, before any data, stalls. After last block 41, numbers
            // 41 and 42 both pass.
            if (state != DFU::dfuDNLOAD_IDLE || !numberOK)
                return stallDFU();
            state = DFU::dfuMANIFEST_SYNC;
            return {};
        }
        std::uint32_t const index = blocks;
        // The device leaves before storing the block and answers eReplyGone.
        if (config.faults.disappearAtBlock == index) {
            change = eVanish;
            return {eReply::eReplyGone, 0};
        }
        // Block numbers must count blocks received modulo 65536: block index 65536 must carry
        // wValue 0.
        if (config.faults.stallAtBlock == index || setup.wValue != static_cast<std::uint16_t>(index & 0xFFFF))
            return stallDFU();
        // Block 0 starts a new image; with firmwareErasedByDownload a reboot from now on lands in
        // the loader.
        if (index == 0) {
            image.clear();
            if (config.firmwareErasedByDownload)
                firmwareValid = false;
        }
        // An overflowing block is dropped and flagged; blockStatus then reports errADDRESS.
        if (image.size() + setup.wLength > kQ7ImageSize)
            overflow = true;
        else
            image.insert(image.end(), data.begin(), data.begin() + setup.wLength);
        lastBlockNumber = setup.wValue;
        ++blocks;
        // Each block is followed by busyPolls dnBUSY replies before it settles.
        pendingBusy = config.busyPolls;
        state = DFU::dfuDNLOAD_SYNC;
        return {};
    }

    // DFU_GETSTATUS in the loader: a block's polls, the start of
    // manifestation, and the states in between.
    tReply loaderStatus(std::span<std::uint8_t> data, eChange& change)
    {
        if (state == DFU::dfuDNLOAD_SYNC)
            return blockStatus(data);
        if (state == DFU::dfuMANIFEST_SYNC) {
            // After a manifestation in place, the next status read returns to dfuIDLE.
            if (manifestDone) {
                state = DFU::dfuIDLE;
                return statusReply(data, state, 0);
            }
            // The image is checked on the first GETSTATUS after the final empty block; a failure
            // marks the firmware invalid, so a reboot reaches the loader.
            if (std::uint8_t const verdict = validateImage(); verdict != DFU::OK) {
                status = verdict;
                state = DFU::dfuERROR;
                firmwareValid = false;
                return statusReply(data, state, 0);
            }
            manifestStarted = true;
            state = DFU::dfuMANIFEST;
            manifestPollsLeft = config.manifestPolls;
            // A device that is not tolerant leaves the bus after this reply; applyChange programs
            // it and reboots it.
            if (!config.manifestationTolerant && !config.faults.manifestationNeverEnds)
                change = eManifestAway;
            return statusReply(data, state, config.manifestPollTimeout);
        }
        if (state == DFU::dfuMANIFEST)
            advanceManifestation();
        return statusReply(data, state, state == DFU::dfuMANIFEST ? config.manifestPollTimeout : 0);
    }

    // The status poll of the block just received, with the faults set for it.
    tReply blockStatus(std::span<std::uint8_t> data)
    {
        // Only download enters dfuDNLOAD_SYNC, after incrementing blocks, so blocks is at least 1
        // here and index names the block just received.
        std::uint32_t const index = blocks - 1;
        Q7Faults const& faults = config.faults;
        tReply reply;
        // The cases are checked in order: injected error, overflow, odd state, busy, then settled.
        if (faults.errorAtBlock == index) {
            status = faults.errorStatus;
            state = DFU::dfuERROR;
            reply = statusReply(data, state, 0);
        } else if (overflow) {
            status = DFU::errADDRESS;
            state = DFU::dfuERROR;
            reply = statusReply(data, state, 0);
        } else if (faults.stateAtBlock == index) {
            state = faults.oddState;
            reply = statusReply(data, state, 0);
        } else if (faults.busyForever || pendingBusy > 0) {
            if (pendingBusy > 0)
                --pendingBusy;
            reply = statusReply(data, DFU::dfuDNBUSY, config.pollTimeout);
        } else {
            state = DFU::dfuDNLOAD_IDLE;
            reply = statusReply(data, state, 0);
        }
        // The reply is cut to 5 bytes after the state has already changed.
        if (faults.shortStatusAtBlock == index && !shortStatusDone) {
            shortStatusDone = true;
            reply.length = std::min<std::uint32_t>(reply.length, 5);
        }
        return reply;
    }

    // Applies a change of mode to the device's state; the delay before it
    // comes back (changed for a manifestation off the bus) and whether it does.
    bool applyChange(eChange change, std::chrono::milliseconds& delay)
    {
        switch (change) {
        case eStay:
            break;
        case eToLoader:
            // Lets the loader report a different serial number after a detach.
            if (!config.faults.serialAfterDetach.empty())
                serial = config.faults.serialAfterDetach;
            enterLoader();
            break;
        case eToApplication:
            enterApplication();
            break;
        case eVanish:
            return false;
        case eManifestAway:
            // A non-tolerant device programs off the bus and reboots.
            programmed(!config.faults.manifestationFails);
            enterApplication();
            // A manifestation off the bus comes back only after manifestationTime plus the usual
            // delay.
            delay = config.manifestationTime + config.reenumerationDelay;
            break;
        }
        return true;
    }
};

// startInDFUMode marks the firmware invalid, so a reboot from the loader returns to the loader.
Q7Device::Q7Device(Q7Config config) : m(std::make_unique<tImpl>())
{
    m->config = std::move(config);
    m->installedVersion = m->config.version;
    m->serial = m->config.serial;
    if (m->config.startInDFUMode) {
        m->firmwareValid = false;
        m->enterLoader();
    }
}

Q7Device::~Q7Device() = default;

std::vector<std::uint8_t> Q7Device::deviceDescriptor() const
{
    std::lock_guard guard(m->lock);
    return m->deviceDescriptor();
}

std::vector<std::uint8_t> Q7Device::configurationDescriptor() const
{
    std::lock_guard guard(m->lock);
    return m->configurationDescriptor();
}

tReply Q7Device::control(tSetup const& setup, std::span<std::uint8_t> data)
{
    std::lock_guard guard(m->lock);
    // The mode is captured first so the log records the mode the request arrived in.
    bool const dfuMode = m->dfuMode;
    tImpl::eChange change = tImpl::eStay;
    tReply reply;
    // Standard requests go to standardRequest in either mode; other requests not aimed at the DFU
    // interface stall, and in the loader that stall enters dfuERROR.
    if ((setup.bmRequestType & 0x60) == 0x00)
        reply = m->standardRequest(setup, data);
    else if (!m->isDFURequest(setup))
        reply = m->dfuMode ? m->stallDFU() : tReply::stall();
    else if (!m->dfuMode)
        reply = m->runtimeRequest(setup, data, change);
    else
        reply = m->loaderRequest(setup, data, change);

    // Changes of mode are announced to the link after the reply is decided.
    std::chrono::milliseconds delay = m->config.reenumerationDelay;
    // The delay changes only for eManifestAway; returns is false only for eVanish.
    bool const returns = m->applyChange(change, delay);
    // The logged state is the one after the change of mode.
    m->log.push_back({setup, dfuMode, reply.result, reply.length, m->state});
    if (change != tImpl::eStay)
        reenumerate(delay, returns);
    return reply;
}

void Q7Device::busReset()
{
    std::lock_guard guard(m->lock);
    // Only an application waiting in appDETACH moves to the loader; an application in any other
    // state ignores the reset.
    if (!m->dfuMode && m->state == DFU::appDETACH) {
        if (!m->config.faults.serialAfterDetach.empty())
            m->serial = m->config.faults.serialAfterDetach;
        m->enterLoader();
        reenumerate(m->config.reenumerationDelay, !m->config.faults.neverReturnAfterDetach);
    } else if (m->dfuMode) {
        // A reset in the loader is a reboot, to the application only if its firmware is valid.
        m->enterApplication();
        reenumerate(m->config.reenumerationDelay);
    }
}

bool Q7Device::inDFUMode() const
{
    std::lock_guard guard(m->lock);
    return m->dfuMode;
}

std::uint8_t Q7Device::state() const
{
    std::lock_guard guard(m->lock);
    return m->state;
}

std::uint16_t Q7Device::firmwareVersion() const
{
    std::lock_guard guard(m->lock);
    return m->installedVersion;
}

std::string Q7Device::serialNumber() const
{
    std::lock_guard guard(m->lock);
    return m->serial;
}

std::vector<std::uint8_t> Q7Device::receivedImage() const
{
    std::lock_guard guard(m->lock);
    return m->image;
}

std::vector<tLoggedRequest> Q7Device::requestLog() const
{
    std::lock_guard guard(m->lock);
    return m->log;
}

void Q7Device::clearRequestLog()
{
    std::lock_guard guard(m->lock);
    m->log.clear();
}

// Replaces the whole config without resetting state; installedVersion and serial are read from it
// only at construction.
void Q7Device::configure(Q7Config const& config)
{
    std::lock_guard guard(m->lock);
    m->config = config;
}

Q7Config Q7Device::config() const
{
    std::lock_guard guard(m->lock);
    return m->config;
}

std::vector<tLoggedRequest> dfuRequests(std::vector<tLoggedRequest> const& log)
{
    std::vector<tLoggedRequest> out;
    std::copy_if(log.begin(), log.end(), std::back_inserter(out),
                 [](tLoggedRequest const& r) { return (r.setup.bmRequestType & 0x60) == 0x20; });
    return out;
}

std::string requestName(tSetup const& setup)
{
    if ((setup.bmRequestType & 0x60) == 0) {
        if (setup.bRequest == 6) {
            switch (setup.wValue >> 8) {
            case 1:
                return "GET_DESCRIPTOR(DEVICE)";
            case 2:
                return "GET_DESCRIPTOR(CONFIGURATION)";
            case 3:
                return "GET_DESCRIPTOR(STRING)";
            default:
                return "GET_DESCRIPTOR";
            }
        }
        return "STANDARD(" + std::to_string(setup.bRequest) + ")";
    }
    // Every request that is not standard, vendor ones included, is named by the DFU codes.
    switch (setup.bRequest) {
    case DFU::kRequestDetach:
        return "DETACH";
    case DFU::kRequestDnload:
        return "DNLOAD";
    case DFU::kRequestUpload:
        return "UPLOAD";
    case DFU::kRequestGetStatus:
        return "GETSTATUS";
    case DFU::kRequestClrStatus:
        return "CLRSTATUS";
    case DFU::kRequestGetState:
        return "GETSTATE";
    case DFU::kRequestAbort:
        return "ABORT";
    case DFU::kRequestXMOSResetIntoDFU:
        return "XMOS_RESETINTODFU";
    case DFU::kRequestXMOSResetFromDFU:
        return "XMOS_RESETFROMDFU";
    default:
        return "CLASS(" + std::to_string(setup.bRequest) + ")";
    }
}

} // namespace BV::BHL2::Sim
