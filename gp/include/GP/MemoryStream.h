#pragma once
// A stream over a memory storage it owns.

#include "GP/MemoryStorage.h"
#include "GP/Stream.h"

namespace BV::GP {

template<class StreamT>
class MemoryStreamBase : public StreamT
{
public:
    MemoryStreamBase() : StreamT(&m_storage) {}

    // Over the caller's buffer (not owned, fixed size).
    bool init(IStorage::eAccessMode access, void* buffer, std::size_t size)
    {
        return m_storage.init(access, buffer, size);
    }
    bool init(IStorage::eAccessMode access, void const* buffer, std::size_t size)
    {
        return m_storage.init(access, buffer, size);
    }
    // Over an owned buffer that grows on writes.
    bool initGrowing(std::size_t initialSize = 0, std::size_t growthStep = 4096, float growthFactor = 0.0f)
    {
        return m_storage.initGrowing(initialSize, growthStep, growthFactor);
    }
    MemoryStorage& storage() noexcept { return m_storage; }

private:
    MemoryStorage m_storage;
};

using MemoryStream = MemoryStreamBase<Stream>;

} // namespace BV::GP
