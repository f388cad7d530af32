#include "BHL2/Sim/Device.h"

namespace BV::BHL2::Sim {

DeviceLink::~DeviceLink() = default;
Device::~Device() = default;

void Device::busReset() {}

void Device::setLink(std::weak_ptr<DeviceLink> link)
{
    std::lock_guard guard(m_linkLock);
    m_link = std::move(link);
}

void Device::reenumerate(std::chrono::milliseconds delay, bool returns)
{
    std::shared_ptr<DeviceLink> link;
    {
        std::lock_guard guard(m_linkLock);
        link = m_link.lock();
    }
    if (!link)
        return;
    link->deviceLeft();
    if (returns)
        link->deviceReturns(delay);
}

} // namespace BV::BHL2::Sim
