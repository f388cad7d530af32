#include "BHL2/Sim/Q7Device.h"

#include "BHL2/DFUDevice.h"
#include "BHL2/Sim/DescriptorDevice.h"

#include <algorithm>
#include <cstring>

namespace BV::BHL2::Sim {

namespace {

constexpr std::uint8_t kAppDFUInterface = 1;
constexpr std::uint8_t kLoaderDFUInterface = 0;

void put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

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
    bool firmwareValid = true;
    std::string serial;

    // The download in progress.
    std::vector<std::uint8_t> image;
    bool overflow = false;
    std::uint32_t blocks = 0; // data blocks received
    std::uint16_t lastBlockNumber = 0;
    std::uint32_t pendingBusy = 0;
    bool shortStatusDone = false;
    bool manifestStarted = false;
    bool manifestDone = false;
    std::uint32_t manifestPollsLeft = 0;

    std::vector<tLoggedRequest> log;

    std::uint8_t bmAttributes() const
    {
        std::uint8_t attributes = DFU::kAttrCanDnload;
        if (config.manifestationTolerant)
            attributes |= DFU::kAttrManifestationTolerant;
        if (config.willDetach)
            attributes |= DFU::kAttrWillDetach;
        return attributes;
    }

    std::uint8_t dfuInterface() const { return dfuMode ? kLoaderDFUInterface : kAppDFUInterface; }

    std::vector<std::uint8_t> deviceDescriptor() const
    {
        return DescriptorDevice::makeDeviceDescriptor(
            config.vendorID, dfuMode ? dfuModeProductID(config.productID) : config.productID,
            dfuMode ? config.loaderVersion : installedVersion);
    }

    std::vector<std::uint8_t> configurationDescriptor() const
    {
        std::vector<std::uint8_t> c{9, 2, 0, 0, static_cast<std::uint8_t>(dfuMode ? 1 : 2), 1, 0, 0x80, 50};
        if (!dfuMode) {
            c.insert(c.end(), {9, 4, 0, 0, 1, 3, 0, 0, 0});                // HID interface
            c.insert(c.end(), {9, 0x21, 0x11, 0x01, 0, 1, 0x22, 0x20, 0}); // HID descriptor
            c.insert(c.end(), {7, 5, 0x81, 3, 64, 0, 1});                  // interrupt IN endpoint
        }
        c.insert(c.end(),
                 {9, 4, dfuInterface(), 0, 0, 0xFE, 1, static_cast<std::uint8_t>(dfuMode ? 2 : 1), 0});
        c.insert(c.end(), {9, 0x21, bmAttributes()});
        put16(c, config.detachTimeOut);
        put16(c, config.transferSize);
        put16(c, 0x0110);
        c[2] = static_cast<std::uint8_t>(c.size() & 0xFF);
        c[3] = static_cast<std::uint8_t>(c.size() >> 8);
        return c;
    }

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
        if (dfuMode && state != DFU::dfuERROR) {
            status = DFU::errSTALLEDPKT;
            state = DFU::dfuERROR;
        }
        return tReply::stall();
    }

    tReply statusReply(std::span<std::uint8_t> data, std::uint8_t replyState, std::uint32_t pollTimeout)
    {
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
        auto be16 = [&](std::size_t offset) {
            return static_cast<std::uint16_t>((image[offset] << 8) | image[offset + 1]);
        };
        if (image.size() >= kQ7ImageIdsOffset + 4 &&
            (be16(kQ7ImageIdsOffset) != config.vendorID || be16(kQ7ImageIdsOffset + 2) != config.productID))
            return DFU::errFILE;
        if (overflow || image.size() != kQ7ImageSize)
            return DFU::errVERIFY;
        if (std::memcmp(image.data() + kQ7ImageTrailerOffset, kQ7ImageTrailer, sizeof kQ7ImageTrailer - 1) !=
            0)
            return DFU::errVERIFY;
        return DFU::OK;
    }

    void programmed(bool success)
    {
        firmwareValid = success;
        if (success && !config.faults.keepOldVersion)
            installedVersion = config.newVersion;
    }

    // One status or state read while a tolerant device manifests.
    void advanceManifestation()
    {
        if (config.faults.manifestationNeverEnds)
            return;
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
        state = DFU::dfuMANIFEST_SYNC;
    }
};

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
    bool const dfuMode = m->dfuMode;
    tReply reply;
    // Changes of mode are announced to the link after the reply is decided.
    enum
    {
        eStay,
        eToLoader,
        eToApplication,
        eVanish,
        eManifestAway
    } change = eStay;
    auto& cfg = m->config;
    auto& faults = cfg.faults;

    std::uint8_t const type = setup.bmRequestType & 0x60;
    if (type == 0x00) {
        // Standard requests.
        if (setup.bRequest == 6 && setup.bmRequestType == 0x80) {
            std::uint8_t const kind = setup.wValue >> 8;
            std::uint8_t const index = setup.wValue & 0xFF;
            if (kind == 1 && index == 0)
                reply = copyOut(m->deviceDescriptor(), data);
            else if (kind == 2 && index == 0)
                reply = copyOut(m->configurationDescriptor(), data);
            else if (kind == 3 && index == 0)
                reply = copyOut({4, 3, 0x09, 0x04}, data);
            else if (kind == 3 && index == 1)
                reply = copyOut(DescriptorDevice::makeString(cfg.manufacturer), data);
            else if (kind == 3 && index == 2)
                reply = copyOut(DescriptorDevice::makeString(cfg.product), data);
            else if (kind == 3 && index == 3)
                reply = copyOut(DescriptorDevice::makeString(m->serial), data);
            else
                reply = tReply::stall();
        } else if (setup.bRequest == 0 && (setup.bmRequestType & 0x80)) {
            reply = copyOut({0, 0}, data); // GET_STATUS
        } else if (setup.bRequest == 9 || setup.bRequest == 11 || setup.bRequest == 1 ||
                   setup.bRequest == 3) {
            reply = tReply::ok(); // SET_CONFIGURATION, SET_INTERFACE, CLEAR/SET_FEATURE
        } else {
            reply = tReply::stall();
        }
    } else if (type != 0x20 || (setup.bmRequestType & 0x1F) != 1 ||
               (setup.wIndex & 0xFF) != m->dfuInterface()) {
        reply = m->dfuMode ? m->stallDFU() : tReply::stall();
    } else if (!m->dfuMode) {
        // The DFU runtime interface of the application.
        switch (setup.bRequest) {
        case DFU::kRequestDetach:
            if (m->state != DFU::appIDLE) {
                reply = tReply::stall();
            } else if (cfg.willDetach) {
                change = faults.neverReturnAfterDetach ? eVanish : eToLoader;
            } else {
                m->state = DFU::appDETACH; // waits for a USB reset
            }
            break;
        case DFU::kRequestGetStatus:
            reply = m->statusReply(data, m->state, 0);
            break;
        case DFU::kRequestGetState:
            reply = copyOut({m->state}, data);
            break;
        case DFU::kRequestXMOSResetIntoDFU:
            if (cfg.willDetach)
                reply = tReply::stall();
            else
                change = faults.neverReturnAfterDetach ? eVanish : eToLoader;
            break;
        default:
            reply = tReply::stall();
        }
    } else {
        // The loader.
        switch (setup.bRequest) {
        case DFU::kRequestDnload:
            if (m->state != DFU::dfuIDLE && m->state != DFU::dfuDNLOAD_IDLE) {
                reply = m->stallDFU();
            } else if (setup.wLength > cfg.transferSize) {
                reply = m->stallDFU();
            } else if (setup.wLength == 0) {
                // The final empty block: ours repeats the last block's number after a
                // partial block, other clients send the next number; both are fine.
                bool const numberOK = setup.wValue == m->lastBlockNumber ||
                                      setup.wValue == static_cast<std::uint16_t>(m->lastBlockNumber + 1);
                if (m->state != DFU::dfuDNLOAD_IDLE || !numberOK) {
                    reply = m->stallDFU();
                } else {
                    m->state = DFU::dfuMANIFEST_SYNC;
                }
            } else {
                std::uint32_t const index = m->blocks;
                if (faults.disappearAtBlock == index) {
                    change = eVanish;
                    reply = {eReply::eReplyGone, 0};
                } else if (faults.stallAtBlock == index ||
                           setup.wValue != static_cast<std::uint16_t>(index & 0xFFFF)) {
                    reply = m->stallDFU();
                } else {
                    if (index == 0) {
                        m->image.clear();
                        if (cfg.firmwareErasedByDownload)
                            m->firmwareValid = false;
                    }
                    if (m->image.size() + setup.wLength > kQ7ImageSize)
                        m->overflow = true;
                    else
                        m->image.insert(m->image.end(), data.begin(), data.begin() + setup.wLength);
                    m->lastBlockNumber = setup.wValue;
                    ++m->blocks;
                    m->pendingBusy = cfg.busyPolls;
                    m->state = DFU::dfuDNLOAD_SYNC;
                }
            }
            break;
        case DFU::kRequestGetStatus:
            if (m->state == DFU::dfuDNLOAD_SYNC) {
                std::uint32_t const index = m->blocks - 1;
                if (faults.errorAtBlock == index) {
                    m->status = faults.errorStatus;
                    m->state = DFU::dfuERROR;
                    reply = m->statusReply(data, m->state, 0);
                } else if (m->overflow) {
                    m->status = DFU::errADDRESS;
                    m->state = DFU::dfuERROR;
                    reply = m->statusReply(data, m->state, 0);
                } else if (faults.stateAtBlock == index) {
                    m->state = faults.oddState;
                    reply = m->statusReply(data, m->state, 0);
                } else if (faults.busyForever || m->pendingBusy > 0) {
                    if (m->pendingBusy > 0)
                        --m->pendingBusy;
                    reply = m->statusReply(data, DFU::dfuDNBUSY, cfg.pollTimeout);
                } else {
                    m->state = DFU::dfuDNLOAD_IDLE;
                    reply = m->statusReply(data, m->state, 0);
                }
                if (faults.shortStatusAtBlock == index && !m->shortStatusDone) {
                    m->shortStatusDone = true;
                    reply.length = std::min<std::uint32_t>(reply.length, 5);
                }
            } else if (m->state == DFU::dfuMANIFEST_SYNC) {
                if (m->manifestDone) {
                    m->state = DFU::dfuIDLE;
                    reply = m->statusReply(data, m->state, 0);
                } else if (std::uint8_t const verdict = m->validateImage(); verdict != DFU::OK) {
                    m->status = verdict;
                    m->state = DFU::dfuERROR;
                    m->firmwareValid = false;
                    reply = m->statusReply(data, m->state, 0);
                } else {
                    m->manifestStarted = true;
                    m->state = DFU::dfuMANIFEST;
                    m->manifestPollsLeft = cfg.manifestPolls;
                    reply = m->statusReply(data, m->state, cfg.manifestPollTimeout);
                    if (!cfg.manifestationTolerant && !faults.manifestationNeverEnds)
                        change = eManifestAway;
                }
            } else {
                if (m->state == DFU::dfuMANIFEST)
                    m->advanceManifestation();
                reply = m->statusReply(data, m->state,
                                       m->state == DFU::dfuMANIFEST ? cfg.manifestPollTimeout : 0);
            }
            break;
        case DFU::kRequestGetState:
            if (m->state == DFU::dfuMANIFEST)
                m->advanceManifestation();
            reply = faults.shortStateReplies ? tReply::ok(0) : copyOut({m->state}, data);
            break;
        case DFU::kRequestClrStatus:
            if (m->state == DFU::dfuERROR) {
                m->status = DFU::OK;
                m->state = DFU::dfuIDLE;
                m->resetDownload();
            } else {
                reply = m->stallDFU();
            }
            break;
        case DFU::kRequestAbort:
            if (m->state == DFU::dfuIDLE || m->state == DFU::dfuDNLOAD_SYNC ||
                m->state == DFU::dfuDNLOAD_IDLE || m->state == DFU::dfuMANIFEST_SYNC ||
                m->state == DFU::dfuUPLOAD_IDLE) {
                m->state = DFU::dfuIDLE;
                m->resetDownload();
            } else {
                reply = m->stallDFU();
            }
            break;
        case DFU::kRequestDetach:
            // This controller leaves its loader on DFU_DETACH when it detaches by itself.
            if (cfg.willDetach)
                change = eToApplication;
            else
                reply = m->stallDFU();
            break;
        case DFU::kRequestXMOSResetFromDFU:
            if (cfg.willDetach)
                reply = m->stallDFU();
            else
                change = eToApplication;
            break;
        default:
            reply = m->stallDFU();
        }
    }

    std::chrono::milliseconds delay = cfg.reenumerationDelay;
    bool returns = true;
    switch (change) {
    case eStay:
        break;
    case eToLoader:
        if (!faults.serialAfterDetach.empty())
            m->serial = faults.serialAfterDetach;
        m->enterLoader();
        break;
    case eToApplication:
        m->enterApplication();
        break;
    case eVanish:
        returns = false;
        break;
    case eManifestAway:
        // A non-tolerant device programs off the bus and reboots.
        m->programmed(!faults.manifestationFails);
        m->enterApplication();
        delay = cfg.manifestationTime + cfg.reenumerationDelay;
        break;
    }
    m->log.push_back({setup, dfuMode, reply.result, reply.length, m->state});
    if (change != eStay)
        reenumerate(delay, returns);
    return reply;
}

void Q7Device::busReset()
{
    std::lock_guard guard(m->lock);
    if (!m->dfuMode && m->state == DFU::appDETACH) {
        if (!m->config.faults.serialAfterDetach.empty())
            m->serial = m->config.faults.serialAfterDetach;
        m->enterLoader();
        reenumerate(m->config.reenumerationDelay, !m->config.faults.neverReturnAfterDetach);
    } else if (m->dfuMode) {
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
