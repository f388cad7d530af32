#pragma once
// The application's keyboard shortcut table: key code with modifier bits ->
// command number.

#include <cstdint>
#include <map>

namespace BV::UIA {

class AcceleratorManagerImplMap
{
public:
    // Inserts or overwrites.
    void add(std::uint32_t key, std::int32_t command) { m_map[key] = command; }
    // The command of the exact key; else the command of the key without the
    // keypad flag and the bits beside it (0x00FE0000); else 0.
    std::int32_t getCommand(std::uint32_t key) const;
    void removeAll() { m_map.clear(); }
    std::map<std::uint32_t, std::int32_t> const& entries() const noexcept { return m_map; }

private:
    std::map<std::uint32_t, std::int32_t> m_map;
};

} // namespace BV::UIA
