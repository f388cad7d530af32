/*
 * Serves resources read-only from data compiled into the program. Each init variant resolves a
 * name, and for numbered lookups also a type index, to a byte range and opens an inner reader over
 * it. read and seek64 pass through and copy the inner reader's state; write never stores anything.
 */
#include "GP/ResourceStorage.h"

#include "bv/compiled_resources.h"

#include <cstdio>
#include <exception>

namespace BV::GP {

std::string fourCharCodeToString(FourCharCode code)
{
    // The top byte of the code becomes the first character, so 'a' << 24 | 'b' << 16 | 'c' << 8 |
    // 'd' gives "abcd".
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return s;
}

void ResourceStorage::openOver(void const* data, std::size_t size)
{
    m_inner.init(eRead, data, size);
    m_accessMode = eRead;
    m_state = eOpen;
}

// There is no typed resource file on this platform: both lookups fall back to
// the compiled resources at once.
bool ResourceStorage::init(Bundle const* /*bundle*/, std::int32_t resourceId, FourCharCode type)
{
    close();
    std::string const name = fourCharCodeToString(type);
    // The resource id is passed as the type index, and the type code's four characters as the
    // name.
    return initWithCompiledResource(static_cast<std::uint32_t>(resourceId), name.c_str());
}

bool ResourceStorage::init(Bundle const* /*bundle*/, char const* resourceName, FourCharCode /*type*/)
{
    close();
    return initWithCompiledResource(resourceName);
}

bool ResourceStorage::initWithCompiledResource(std::uint32_t typeIndex, char const* name)
{
    // Closing first leaves the storage closed when resolution throws and false is returned.
    close();
    try {
        auto const range = bv::compiled_resources::resolve_resource_data(bv::symbol(name), typeIndex);
        openOver(range.data(), range.size());
        return true;
    } catch (std::exception const&) {
        std::fprintf(stderr, "cannot resolve resource: %s %u\n", name ? name : "", typeIndex);
        return false;
    }
}

bool ResourceStorage::initWithCompiledResource(char const* name)
{
    close();
    try {
        auto const range = bv::compiled_resources::resolve_resource_data(bv::symbol(name));
        openOver(range.data(), range.size());
        return true;
    } catch (std::exception const&) {
        std::fprintf(stderr, "cannot resolve resource: %s\n", name ? name : "");
        return false;
    }
}

void ResourceStorage::close()
{
    m_inner.close();
    m_accessMode = eAccessNone;
    m_state = eClosed;
}

std::size_t ResourceStorage::read(void* destination, std::size_t count)
{
    std::size_t const n = m_inner.read(destination, count);
    // The state is copied so that end or error conditions met by the inner reader show through
    // this storage's own state.
    m_state = m_inner.getState();
    return n;
}

std::size_t ResourceStorage::write(void const* source, std::size_t count)
{
    // Resources are read-only.
    if (m_state != eOpen && m_state != eEnd)
        return 0;
    // An empty write in a readable state is no error; any nonzero count marks the storage as
    // failed, and 0 is returned either way.
    if (count)
        m_state = eError;
    (void)source;
    return 0;
}

std::int64_t ResourceStorage::getPos64() const
{
    return m_inner.getPos64();
}

bool ResourceStorage::seek64(std::int64_t offset, eSeekMode mode)
{
    bool const ok = m_inner.seek64(offset, mode);
    m_state = m_inner.getState();
    return ok;
}

} // namespace BV::GP
