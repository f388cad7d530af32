#pragma once
// The simulated Quillon Deckmate Q7: in application mode a HID interface and a
// DFU runtime interface; in DFU mode the DFU 1.1 loader with the two XMOS
// requests, which accepts the controller's firmware image. Variants and faults
// are set in its configuration. Transport independent (see Sim::Device).

#include "BHL2/KnownIDs.h"
#include "BHL2/Sim/Device.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace BV::BHL2::Sim {

// Faults to inject. Block indexes count the data blocks of one download from 0.
struct Q7Faults
{
    std::optional<std::uint32_t> stallAtBlock;     // DFU_DNLOAD of that block stalls
    std::optional<std::uint32_t> errorAtBlock;     // its status poll reports errorStatus in dfuERROR
    std::uint8_t errorStatus = 3;                  // errWRITE
    std::optional<std::uint32_t> disappearAtBlock; // the device drops off the bus at that block's DFU_DNLOAD
    std::optional<std::uint32_t> shortStatusAtBlock; // that block's first status reply has 5 bytes
    std::optional<std::uint32_t> stateAtBlock;       // that block's status poll reports oddState ...
    std::uint8_t oddState = 3;                       // ... (dfuDNLOAD-SYNC) instead of dfuDNLOAD-IDLE
    bool shortStateReplies = false;                  // every DFU_GETSTATE answers 0 bytes
    bool busyForever = false;                        // every block poll answers dfuDNBUSY
    bool neverReturnAfterDetach = false;             // leaves on detach/reset into DFU and stays away
    std::string serialAfterDetach;                   // non-empty: comes back in DFU mode with this serial
    bool manifestationFails = false;                 // a valid image still fails to program
    bool manifestationNeverEnds = false;             // stays in dfuMANIFEST
    bool keepOldVersion = false;                     // manifests, but reports the old version afterwards
};

struct Q7Config
{
    std::uint16_t vendorID = kQuillonVendorID;
    std::uint16_t productID = kQuillonDeckmateQ7ProductID; // application mode; DFU mode is (P & 0xFFF0) | 2
    std::uint16_t version = 0x0010;                        // bcdDevice of the installed firmware (0.1.0)
    std::uint16_t newVersion = 0x0020;    // bcdDevice after a valid image was manifested (0.2.0)
    std::uint16_t loaderVersion = 0x0000; // bcdDevice in DFU mode
    std::string manufacturer = "Quillon";
    std::string product = "Deckmate Q7";
    std::string serial = "Q7A1000042";

    bool startInDFUMode = false; // as left by an interrupted update
    bool willDetach = true;      // DFU_DETACH; otherwise the XMOS reset requests
    bool manifestationTolerant = true;
    std::uint16_t detachTimeOut = 20;                   // wDetachTimeOut
    std::uint16_t transferSize = 4096;                  // wTransferSize
    std::uint32_t pollTimeout = 5;                      // bwPollTimeout (ms) while a block is written
    std::uint32_t busyPolls = 1;                        // status polls per block that answer dfuDNBUSY
    std::uint32_t manifestPollTimeout = 100;            // bwPollTimeout (ms) when manifestation starts
    std::uint32_t manifestPolls = 1;                    // state reads a tolerant manifestation lasts
    std::chrono::milliseconds reenumerationDelay{1000}; // away from the bus when changing modes
    std::chrono::milliseconds manifestationTime{2000};  // non-tolerant: programming before coming back
    bool firmwareErasedByDownload = true; // a started, unfinished download leaves no application

    Q7Faults faults;
};

// The image the loader accepts: exactly this long, the vendor and product id
// (big-endian) at 0x20, and "MCU END" at 0x5FFF0.
inline constexpr std::uint32_t kQ7ImageSize = 0x60000;
inline constexpr std::uint32_t kQ7ImageIdsOffset = 0x20;
inline constexpr std::uint32_t kQ7ImageTrailerOffset = 0x5FFF0;
inline constexpr char kQ7ImageTrailer[] = "MCU END";

// One request as the device saw it.
struct tLoggedRequest
{
    tSetup setup;
    bool dfuMode = false; // the mode the device was in
    eReply result = eReply::eReplyOK;
    std::uint32_t length = 0; // bytes moved
    std::uint8_t state = 0;   // DFU state after the request
};

class Q7Device final : public Device
{
public:
    explicit Q7Device(Q7Config config = {});
    ~Q7Device() override;

    static std::shared_ptr<Q7Device> create(Q7Config config = {})
    {
        return std::make_shared<Q7Device>(std::move(config));
    }

    std::vector<std::uint8_t> deviceDescriptor() const override;
    std::vector<std::uint8_t> configurationDescriptor() const override;
    tReply control(tSetup const& setup, std::span<std::uint8_t> data) override;
    void busReset() override;

    // Inspection.
    bool inDFUMode() const;
    std::uint8_t state() const;
    std::uint16_t firmwareVersion() const; // what application mode reports
    std::string serialNumber() const;
    std::vector<std::uint8_t> receivedImage() const; // data of the current/last download
    std::vector<tLoggedRequest> requestLog() const;
    void clearRequestLog();

    // Changes the configuration (variants and faults) of a device in use.
    void configure(Q7Config const& config);
    Q7Config config() const;

private:
    struct tImpl;
    std::unique_ptr<tImpl> m;
};

// Only the DFU class and XMOS requests of a log, for checking the order on the
// wire without the descriptor reads.
std::vector<tLoggedRequest> dfuRequests(std::vector<tLoggedRequest> const& log);

// A short readable name of a request ("DNLOAD", "GETSTATUS", "GET_DESCRIPTOR",
// "XMOS_RESETINTODFU", ...).
std::string requestName(tSetup const& setup);

} // namespace BV::BHL2::Sim
