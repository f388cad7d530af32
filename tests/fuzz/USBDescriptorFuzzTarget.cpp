// The descriptors a USB device sends, under arbitrary bytes: a broken or
// malicious device on the simulated bus answers with them, and the library
// reads them as it does from the controller: discovery with the controller's
// filter (interface classes from the configuration descriptor), the device
// information with its strings, the DFU interface and its functional
// descriptor from the configuration walk.
//
// Input: a header of five lengths (device descriptor, configuration
// descriptor, strings 1, 2 and 3; one byte each, the configuration's two),
// then the parts in that order. Missing bytes make parts short or empty.

#include "FuzzTargets.h"

#include "BHL2/DFUDevice.h"
#include "BHL2/Sim/Bus.h"
#include "BHL2/Sim/DescriptorDevice.h"
#include "BHL2/USBBackend.h"
#include "BHL2/USBDescriptor.h"
#include "BHL2/USBDeviceDB.h"
#include "BHL2/USBDeviceFactory.h"

#include <algorithm>

namespace BV::UIA::fuzz {

namespace {

class Parts
{
public:
    Parts(std::uint8_t const* data, std::size_t size) : m_data(data), m_size(size) {}
    std::size_t length(int bytes)
    {
        std::size_t n = 0;
        for (int i = 0; i < bytes; ++i)
            n = (n << 8) | (m_pos < m_size ? m_data[m_pos++] : 0);
        return n;
    }
    std::vector<std::uint8_t> take(std::size_t n)
    {
        n = std::min(n, m_size - m_pos);
        std::vector<std::uint8_t> part(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return part;
    }

private:
    std::uint8_t const* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace

int usb(std::uint8_t const* data, std::size_t size)
{
    Parts parts(data, size);
    std::size_t const lengths[] = {parts.length(1), parts.length(2), parts.length(1), parts.length(1),
                                   parts.length(1)};
    BHL2::Sim::DescriptorDevice::tDescriptors descriptors;
    descriptors.device = parts.take(lengths[0]);
    descriptors.configuration = parts.take(lengths[1]);
    for (std::uint8_t index = 1; index <= 3; ++index)
        descriptors.strings[index] = parts.take(lengths[1 + index]);

    // The configuration walk on its own, as the DFU client starts it.
    if (descriptors.configuration.size() >= 2) {
        auto const* d = reinterpret_cast<BHL2::USB::DescriptorHeader const*>(descriptors.configuration.data());
        auto remaining = static_cast<std::uint32_t>(descriptors.configuration.size());
        while ((d = BHL2::USB::Descriptor::getNext(d, remaining))) {
        }
    }

    auto bus = BHL2::Sim::Bus::create();
    BHL2::ScopedUSBBackend installed(bus);
    auto device = BHL2::Sim::DescriptorDevice::create(std::move(descriptors));
    std::uint32_t const service = bus->plug(device);

    // Discovery with the controller's filters, then the device itself.
    BHL2::DFUDevice dfu;
    BHL2::USBDeviceFactory factory;
    factory.setCallbacks(
        [&dfu](BHL2::USBDeviceOSHandle const& handle, BHL2::USBDeviceFilter const& filter) {
            BHL2::USBDeviceInfo info;
            BHL2::USBDeviceFactory::getDeviceInfoForOSHandleWithFilter(handle, filter, info, true);
            dfu.connect(handle);
        },
        {});
    for (auto const* filter : {&BHL2::USBDeviceDB::QuillonDeckmateQ7DFU, &BHL2::USBDeviceDB::BVUSBDevices})
        factory.initWithDeviceFilter(*filter, false);
    factory.deInit();
    BHL2::USBDeviceOSHandle handle;
    handle.service = service;
    dfu.connect(handle);
    dfu.disconnect();
    return 0;
}

} // namespace BV::UIA::fuzz
