/*
 * Opens resources by id and four-character type, first from bytes registered in a static map keyed
 * by (type code, id), else through a resource stream. Each stream on registered bytes shares
 * ownership of them, so replacing or clearing an entry leaves an open stream readable. Every
 * returned stream gets the requested byte order.
 */
#include "UIA/ResourceFacade.h"

#include "GP/MemoryStream.h"
#include "GP/ResourceStream.h"

#include <cstring>
#include <map>
#include <utility>

namespace BV::UIA {

namespace {

using tBytes = std::shared_ptr<std::vector<std::uint8_t> const>;

// The four characters packed big-endian; missing characters count as spaces.
GP::FourCharCode fourCharCode(char const* type4)
{
    // Characters past the fourth are ignored; "ab" packs as 'a', 'b', ' ', ' ' from the high byte
    // down, and a null type gives four spaces.
    GP::FourCharCode code = 0;
    const std::size_t n = type4 ? std::strlen(type4) : 0;
    for (std::size_t i = 0; i < 4; ++i) {
        code = (code << 8) | std::uint8_t(i < n ? type4[i] : ' ');
    }
    return code;
}

std::map<std::pair<GP::FourCharCode, unsigned>, tBytes>& resourceMap()
{
    static std::map<std::pair<GP::FourCharCode, unsigned>, tBytes> map;
    return map;
}

// A memory stream that keeps the registered bytes alive while it is read.
class RegisteredResourceStream : public GP::MemoryStream
{
public:
    explicit RegisteredResourceStream(tBytes bytes) : m_bytes(std::move(bytes))
    {
        init(GP::IStorage::eRead, m_bytes->data(), m_bytes->size());
    }

private:
    tBytes m_bytes;
};

} // namespace

std::unique_ptr<GP::Stream> ResourceFacade::getResource(unsigned id, char const* type4,
                                                        GP::Endian::eByteOrder order)
{
    const GP::FourCharCode type = fourCharCode(type4);
    std::unique_ptr<GP::Stream> stream;
    if (auto it = resourceMap().find({type, id}); it != resourceMap().end()) {
        stream = std::make_unique<RegisteredResourceStream>(it->second);
    } else {
        auto resource = std::make_unique<GP::ResourceStream>();
        // Found neither in the map nor by the resource stream, so the caller gets null.
        if (!resource->init(nullptr, std::int32_t(id), type)) {
            return nullptr;
        }
        stream = std::move(resource);
    }
    stream->setByteOrder(order);
    return stream;
}

void ResourceFacade::registerResource(char const* type4, unsigned id, std::vector<std::uint8_t> bytes)
{
    // Registering the same type and id again replaces the earlier bytes.
    resourceMap()[{fourCharCode(type4), id}] =
        std::make_shared<std::vector<std::uint8_t> const>(std::move(bytes));
}

void ResourceFacade::clearResourceMap()
{
    resourceMap().clear();
}

} // namespace BV::UIA
