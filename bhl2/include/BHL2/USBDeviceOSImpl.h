#pragma once
// The platform half of USBDevice: the connected service, the device interface
// the backend gave for it, and the device lock.

#include "BHL2/USBBackend.h"
#include "BHL2/USBDevice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BV::BHL2 {

class USBDevice::OSImpl
{
public:
    OSImpl() = default;
    virtual ~OSImpl();
    OSImpl(OSImpl const&) = delete;
    OSImpl& operator=(OSImpl const&) = delete;

    virtual bool connect(std::uint32_t service);
    virtual void disconnect();
    virtual bool getDeviceInfo(USBDeviceInfo& info) const;
    virtual bool getDriverVersion(std::string& version) const;
    virtual bool getDriverVersion(unsigned& version) const;

    // The complete first configuration descriptor (read once per connect), or
    // null when there is none. Its size may be smaller than its wTotalLength
    // when the device sent less: walk no further than size().
    std::vector<std::uint8_t> const* getConfigurationDescriptor();

    static std::unique_ptr<USBDeviceInterface> getUSBDeviceInterfaceFor(std::uint32_t service);
    static bool getDeviceInfo(USBDeviceInterface* device, USBDeviceInfo& info, bool withStrings);
    static bool getDescriptorString(USBDeviceInterface* device, std::uint8_t index, std::u16string& text);

    std::recursive_mutex& lock() const noexcept { return m_lock; }
    USBDeviceInterface* interface() const noexcept { return m_interface.get(); }
    std::uint32_t service() const noexcept { return m_service; }
    std::string const& lastConnectError() const noexcept { return m_lastConnectError; }

    // Records (and tells on standard error) why a device could not be opened:
    // the status text, then what the platform says the user can do.
    void recordOpenFailure(USBDevice::Status status, std::string const& message);

private:
    std::uint32_t m_service = 0;
    std::unique_ptr<USBDeviceInterface> m_interface;
    std::vector<std::uint8_t> m_configuration;
    bool m_configurationRead = false;
    bool m_configurationValid = false;
    std::string m_lastConnectError;
    mutable std::recursive_mutex m_lock;
};

} // namespace BV::BHL2
