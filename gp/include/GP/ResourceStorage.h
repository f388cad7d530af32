#pragma once
// A resource of the program as a read-only storage. There is no typed
// resource file on this platform: resources come from the registry of
// compiled resources (bv::compiled_resources). A resource asked for by id
// and four-character type is looked up as the type's text with the id as
// type index ("TTFd", 1); one asked for by name under its name.

#include "GP/IStorage.h"
#include "GP/MemoryStorage.h"

#include <cstdint>
#include <string>

namespace BV::GP {

class Bundle;

// Four characters packed big-endian into 32 bits ('TTFd').
using FourCharCode = std::uint32_t;
constexpr FourCharCode makeFourCharCode(char const (&s)[5]) noexcept
{
    return (FourCharCode(std::uint8_t(s[0])) << 24) | (FourCharCode(std::uint8_t(s[1])) << 16) |
           (FourCharCode(std::uint8_t(s[2])) << 8) | FourCharCode(std::uint8_t(s[3]));
}
std::string fourCharCodeToString(FourCharCode code);

class ResourceStorage : public IStorage
{
public:
    ResourceStorage() = default;
    ~ResourceStorage() override = default;

    // bundle may be null (the program's own). false when the resource does not
    // exist; then "cannot resolve resource: ..." went to standard error.
    bool init(Bundle const* bundle, std::int32_t resourceId, FourCharCode type);
    bool init(Bundle const* bundle, char const* resourceName, FourCharCode type);
    bool initWithCompiledResource(std::uint32_t typeIndex, char const* name);
    bool initWithCompiledResource(char const* name);
    void close();

    std::size_t read(void* destination, std::size_t count) override;
    std::size_t write(void const* source, std::size_t count) override;
    std::int64_t getPos64() const override;
    bool seek64(std::int64_t offset, eSeekMode mode) override;

    // The resource's bytes (null when closed) and size.
    std::uint8_t const* data() const noexcept { return m_inner.data(); }
    std::size_t size() const noexcept { return m_inner.size(); }

private:
    void openOver(void const* data, std::size_t size);

    MemoryStorage m_inner;
};

} // namespace BV::GP
