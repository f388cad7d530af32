/*
 * Ties a Stream to a ResourceStorage it owns: the base keeps the member's address and every init
 * forwards to that storage, so the typed reads act on the resource's bytes.
 */
#pragma once
// A stream over a resource storage it owns.

#include "GP/ResourceStorage.h"
#include "GP/Stream.h"

namespace BV::GP {

class ResourceStream : public Stream
{
public:
    // The base only stores the pointer, so handing it the not yet constructed member is enough.
    ResourceStream() : Stream(&m_storage) {}

    bool init(Bundle const* bundle, std::int32_t resourceId, FourCharCode type)
    {
        return m_storage.init(bundle, resourceId, type);
    }
    bool init(Bundle const* bundle, char const* resourceName, FourCharCode type)
    {
        return m_storage.init(bundle, resourceName, type);
    }
    bool initWithCompiledResource(std::uint32_t typeIndex, char const* name)
    {
        return m_storage.initWithCompiledResource(typeIndex, name);
    }
    bool initWithCompiledResource(char const* name) { return m_storage.initWithCompiledResource(name); }
    ResourceStorage& storage() noexcept { return m_storage; }

private:
    ResourceStorage m_storage;
};

} // namespace BV::GP
