#pragma once
// A device driven through USB DFU 1.1 (with the two XMOS vendor requests):
// which mode it runs in, switching modes, finding it again after it
// re-enumerates, downloading an image block by block, manifestation.

#include "BHL2/USBDevice.h"
#include "BHL2/USBDeviceFilter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace BV::BHL2 {

enum eDFUMode : std::uint8_t
{
    eDFUModeNone = 0, // no DFU interface
    eDFUModeAPP = 1,  // the application runs (DFU runtime interface)
    eDFUModeDFU = 2,  // the DFU loader runs
};

namespace DFU {

// The six-byte DFU_GETSTATUS reply, little-endian, packed.
#pragma pack(push, 1)
struct GetStatus
{
    std::uint8_t bStatus;
    std::uint8_t bwPollTimeout[3];
    std::uint8_t bState;
    std::uint8_t iString;

    std::uint32_t pollTimeout() const noexcept
    {
        return bwPollTimeout[0] | (bwPollTimeout[1] << 8) | (std::uint32_t(bwPollTimeout[2]) << 16);
    }
};
#pragma pack(pop)
static_assert(sizeof(GetStatus) == 6);

// Class requests.
inline constexpr std::uint8_t kRequestDetach = 0;
inline constexpr std::uint8_t kRequestDnload = 1;
inline constexpr std::uint8_t kRequestUpload = 2;
inline constexpr std::uint8_t kRequestGetStatus = 3;
inline constexpr std::uint8_t kRequestClrStatus = 4;
inline constexpr std::uint8_t kRequestGetState = 5;
inline constexpr std::uint8_t kRequestAbort = 6;
// The XMOS vendor requests: reboot into the loader, reboot out of it.
inline constexpr std::uint8_t kRequestXMOSResetIntoDFU = 0xF2;
inline constexpr std::uint8_t kRequestXMOSResetFromDFU = 0xF3;

inline constexpr std::uint8_t kRequestTypeOut = 0x21; // class, interface, host to device
inline constexpr std::uint8_t kRequestTypeIn = 0xA1;  // class, interface, device to host

// Status codes.
enum eStatus : std::uint8_t
{
    OK = 0,
    errTARGET = 1,
    errFILE = 2,
    errWRITE = 3,
    errERASE = 4,
    errCHECK_ERASED = 5,
    errPROG = 6,
    errVERIFY = 7,
    errADDRESS = 8,
    errNOTDONE = 9,
    errFIRMWARE = 10,
    errVENDOR = 11,
    errUSBR = 12,
    errPOR = 13,
    errUNKNOWN = 14,
    errSTALLEDPKT = 15,
};

// States.
enum eState : std::uint8_t
{
    appIDLE = 0,
    appDETACH = 1,
    dfuIDLE = 2,
    dfuDNLOAD_SYNC = 3,
    dfuDNBUSY = 4,
    dfuDNLOAD_IDLE = 5,
    dfuMANIFEST_SYNC = 6,
    dfuMANIFEST = 7,
    dfuMANIFEST_WAIT_RESET = 8,
    dfuUPLOAD_IDLE = 9,
    dfuERROR = 10,
};

// Bits of bmAttributes of the functional descriptor.
inline constexpr std::uint8_t kAttrCanDnload = 0x01;
inline constexpr std::uint8_t kAttrCanUpload = 0x02;
inline constexpr std::uint8_t kAttrManifestationTolerant = 0x04;
inline constexpr std::uint8_t kAttrWillDetach = 0x08;

} // namespace DFU

namespace DFUClient {

inline constexpr std::uint32_t kMaxBlockSize = 8192;

// One download block; one record serves a whole download.
struct Payload
{
    std::uint16_t wBlockNum = 0;
    std::uint16_t wLength = 0;
    std::uint8_t data[kMaxBlockSize];
};

} // namespace DFUClient

class DFUDevice : public USBDevice
{
public:
    // Observes a download: bytes handed to the device so far, of the total.
    using ProgressObserver = std::function<void(std::uint32_t sent, std::uint32_t total)>;

    DFUDevice() = default;
    ~DFUDevice() override;

    // Connects to a found device and reads its DFU interface. True only if the
    // device is connected and has a DFU interface; a device without one stays
    // connected with mode eDFUModeNone.
    bool connect(USBDeviceOSHandle const& handle);

    bool queryDFUInfo();

    // Asks a device in APP mode to switch to DFU mode (DFU_DETACH when it will
    // detach by itself, the XMOS reset request otherwise). No wait, no bus reset.
    bool sendDFUDetach();

    // After a detach: waits 2.5 s (when still connected), finds the device in DFU
    // mode with the same serial number and connects to it.
    bool reconnectInDFUMode();

    // The whole download with manifestation. `status` ends with the device's last
    // status or a code set here (1 no image, 3 not in DFU mode, 14 other failures).
    // Its waits (status polls, manifestation periods) are interruption points of
    // boost.thread: a thread asked to stop leaves at its next wait with
    // boost::thread_interrupted, never between a request and its status poll;
    // the caller then decides what the device is told (DFU_ABORT).
    bool writeImage(std::uint8_t const* image, std::uint32_t length, DFU::GetStatus& status);

    // One block and its status polling. A device that answers dfuDNBUSY for
    // this block for 120 s is given up: false, bStatus 14, a level-2 trace.
    bool writeDFUData(DFUClient::Payload const& payload, DFU::GetStatus& status);

    bool sendDFUAbort();
    bool returnToAPPMode();

    // Optional; empty by default. Called on the downloading thread after each
    // block the device accepted. Sends nothing.
    void setProgressObserver(ProgressObserver observer);

    // What the last connect learnt of the DFU interface, each read under the
    // device lock: the mode, bmAttributes, wDetachTimeOut and wTransferSize of
    // the functional descriptor, and the interface number (wIndex of every
    // DFU request).
    eDFUMode mode() const;
    std::uint8_t attributes() const;
    std::uint16_t detachTimeOut() const;
    std::uint16_t transferSize() const;
    std::uint16_t interfaceNumber() const;

protected:
    void postConnect() override;

private:
    eDFUMode m_eMode = eDFUModeNone;
    std::uint8_t m_bmAttributes = 0;
    std::uint16_t m_wDetachTimeOut = 0;
    std::uint16_t m_wTransferSize = 0;
    std::uint16_t m_wInterface = 0;

    void reconnect(USBDeviceOSHandle const& handle, USBDeviceFilter const& filter, std::string const& serial);
    void onManifestedDeviceFound(USBDeviceOSHandle const& handle, std::uint8_t& state);
    USBDevice::Status sendRequest(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t length, void* data, std::uint32_t* done = nullptr);
    bool sendModeRequest(std::uint8_t request, char const* name, std::uint16_t value);
    bool readStatus(DFU::GetStatus& status);
    bool readState(std::uint8_t& state);

    ProgressObserver m_progress;
};

} // namespace BV::BHL2
