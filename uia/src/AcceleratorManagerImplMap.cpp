/*
 * Maps keys to commands: the exact key first, then the key masked with 0xFF01FFFF; 0 when neither
 * is found.
 */
#include "UIA/AcceleratorManagerImplMap.h"

namespace BV::UIA {

std::int32_t AcceleratorManagerImplMap::getCommand(std::uint32_t key) const
{
    if (auto it = m_map.find(key); it != m_map.end())
        return it->second;
    if (auto it = m_map.find(key & 0xFF01FFFFu); it != m_map.end())
        return it->second;
    return 0;
}

} // namespace BV::UIA
