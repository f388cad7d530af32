#pragma once
// A memory block as a storage: the caller's buffer (fixed), or an owned
// buffer that grows on writes.

#include "GP/IStorage.h"

#include <cstdint>

namespace BV::GP {

class MemoryStorage : public IStorage
{
public:
    MemoryStorage() = default;
    ~MemoryStorage() override;

    // Uses the caller's buffer (not owned, never grown); position 0, state
    // eOpen. Always true.
    bool init(eAccessMode access, void* buffer, std::size_t size);
    bool init(eAccessMode access, void const* buffer, std::size_t size)
    {
        return init(access, const_cast<void*>(buffer), size);
    }
    // An owned buffer of initialSize zero bytes that grows on writes: to the
    // needed size rounded up to a multiple of growthStep, or (growthStep 0)
    // by size x growthFactor at a time.
    bool initGrowing(std::size_t initialSize = 0, std::size_t growthStep = 4096, float growthFactor = 0.0f);
    void close();

    std::size_t read(void* destination, std::size_t count) override;
    std::size_t write(void const* source, std::size_t count) override;
    std::int64_t getPos64() const override;
    bool seek64(std::int64_t offset, eSeekMode mode) override;

    std::uint8_t const* data() const noexcept { return m_pBuffer; }
    // The buffer's size (a growing buffer is rounded up to its growth step).
    std::size_t size() const noexcept { return m_size; }
    // The end of the content: the caller's buffer size, or for a growing
    // buffer the furthest position any write reached.
    std::size_t getLength() const noexcept { return m_bOwnsBuffer ? m_length : m_size; }

private:
    bool grow(std::size_t needed);

    bool m_bOwnsBuffer = false;
    bool m_bFixedSize = true;
    std::uint8_t* m_pBuffer = nullptr;
    std::size_t m_size = 0;
    std::size_t m_growthStep = 0;
    float m_growthFactor = 0.0f;
    std::size_t m_pos = 0;
    std::size_t m_length = 0;
};

} // namespace BV::GP
