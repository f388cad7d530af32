#pragma once
// One attached USB device opened through the platform's USB stack: its handle,
// the information read when it was connected, and control transfers on its
// default pipe. Everything platform specific lives in USBDevice::OSImpl.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace BV::BHL2 {

// Names one attached device on the platform; service 0 means no device.
struct USBDeviceOSHandle
{
    std::uint32_t service = 0;
};

// What the system knows of a device.
struct USBDeviceInfo
{
    std::uint16_t vendorID = 0;
    std::uint16_t productID = 0;
    std::uint16_t versionNumber = 0; // bcdDevice exactly as reported
    std::string manufacturer;        // UTF-8
    std::string product;             // UTF-8
    std::string serialNumber;        // UTF-8

    friend bool operator==(USBDeviceInfo const&, USBDeviceInfo const&) = default;
};

class USBDevice
{
public:
    // Result of every USB operation: 0 is success, anything else an error code
    // of the table behind statusAsString.
    using Status = std::uint32_t;

    static constexpr Status kStatusSuccess = 0;
    static constexpr Status kStatusNotConnected = 0x0BADBABE;
    static constexpr Status kStatusGeneralError = 0xE00002BC;
    static constexpr Status kStatusNoMemory = 0xE00002BD;
    static constexpr Status kStatusNoDevice = 0xE00002C0;
    static constexpr Status kStatusNotPrivileged = 0xE00002C1;
    static constexpr Status kStatusUnsupported = 0xE00002C7;
    static constexpr Status kStatusIOError = 0xE00002CA;
    static constexpr Status kStatusBusy = 0xE00002D5;
    static constexpr Status kStatusOverrun = 0xE00002E8;
    static constexpr Status kStatusAborted = 0xE00002EB;
    static constexpr Status kStatusPipeStalled = 0xE000404F;
    static constexpr Status kStatusTimeout = 0xE0004051;

    // One control transfer; the first five fields are the SETUP packet.
    struct Request
    {
        std::uint8_t bmRequestType = 0;
        std::uint8_t bRequest = 0;
        std::uint16_t wValue = 0;
        std::uint16_t wIndex = 0;
        std::uint16_t wLength = 0;
        void* pData = nullptr;      // at least wLength bytes; may be null when wLength is 0
        std::uint32_t wLenDone = 0; // bytes moved; written only on success
    };

    class OSImpl;

    USBDevice();
    virtual ~USBDevice();
    USBDevice(USBDevice const&) = delete;
    USBDevice& operator=(USBDevice const&) = delete;

    // Forgets the handle and closes the platform device; the information stays.
    void disconnect();

    // A synchronous control transfer on the default pipe, under the device lock.
    virtual Status controlTransfer(Request& request);

    // The text of a status code; never null.
    static char const* statusAsString(Status status) noexcept;

    // Why the last connect failed: the status text, followed, where the
    // platform knows more, by words a user can act on ("privilege violation: No
    // permission to open ... A udev rule ..."). Empty after a successful connect.
    std::string lastConnectError() const;

    // Whether that explanation is also written to standard error when it is
    // recorded (on by default). A program that shows lastConnectError() to
    // its user itself turns it off, so that the user reads it once.
    static void setEchoConnectErrors(bool echo) noexcept;

    // The device's state, each read under the device lock: another thread (a
    // download's worker) may connect, reconnect or disconnect the device.
    bool isConnected() const;
    USBDeviceOSHandle handle() const;
    // As read at the last connect; kept after a disconnect.
    USBDeviceInfo deviceInfo() const;

protected:
    // Called at the end of a successful connect, under the device lock.
    virtual void postConnect();

    // The connect sequence of derived classes: platform connect, then handle,
    // flag, information with strings and postConnect, all under the device lock.
    bool connectHandle(USBDeviceOSHandle const& handle);

    // The platform half; its recursive lock guards the state of the device
    // and of derived classes.
    OSImpl& osImpl() const noexcept { return *m_pOSImpl; }
    std::recursive_mutex& lock() const;

private:
    std::unique_ptr<OSImpl> m_pOSImpl;
    bool m_bConnected = false;
    USBDeviceOSHandle m_handle;
    USBDeviceInfo m_deviceInfo;

    static std::unique_ptr<OSImpl> createOSImpl();
    static void destroyOSImpl(std::unique_ptr<OSImpl>& impl);
};

} // namespace BV::BHL2
