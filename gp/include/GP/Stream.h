#pragma once
// Typed reads and writes over a storage in a chosen byte order. Each call is
// one read or write of the storage; failures show only in the storage's
// state (the caller checks it). Bytes missing from a short read count as 0.

#include "GP/Endian.h"
#include "GP/IStorage.h"

#include <cstdint>

namespace BV::GP {

class Stream
{
public:
    explicit Stream(IStorage* storage) noexcept : m_pStorage(storage) {}
    Stream(Stream const&) = delete;
    Stream& operator=(Stream const&) = delete;
    virtual ~Stream() = default;

    void setByteOrder(Endian::eByteOrder order) noexcept { m_byteOrder = order; }
    Endian::eByteOrder getByteOrder() const noexcept { return m_byteOrder; }
    IStorage* getStorage() const noexcept { return m_pStorage; }

    std::uint8_t readU8();
    std::int8_t readS8() { return static_cast<std::int8_t>(readU8()); }
    std::uint16_t readU16();
    std::int16_t readS16() { return static_cast<std::int16_t>(readU16()); }
    std::uint32_t readU32();
    std::int32_t readS32() { return static_cast<std::int32_t>(readU32()); }
    bool readBoolean() { return readU8() != 0; }

    void writeU8(std::uint8_t value);
    void writeU16(std::uint16_t value);
    void writeU32(std::uint32_t value);
    void writeS32(std::int32_t value) { writeU32(static_cast<std::uint32_t>(value)); }
    void writeBoolean(bool value) { writeU8(value ? 1 : 0); }

    // Raw bytes, forwarded to the storage.
    std::size_t read(void* destination, std::size_t count) { return m_pStorage->read(destination, count); }
    std::size_t write(void const* source, std::size_t count) { return m_pStorage->write(source, count); }
    bool seek64(std::int64_t offset, IStorage::eSeekMode mode) { return m_pStorage->seek64(offset, mode); }
    std::int64_t getPos64() const { return m_pStorage->getPos64(); }
    std::uint32_t getState() const { return m_pStorage->getState(); }

protected:
    IStorage* m_pStorage;
    Endian::eByteOrder m_byteOrder = Endian::eLittleEndian;

private:
    std::uint64_t readUnsigned(std::size_t bytes);
    void writeUnsigned(std::uint64_t value, std::size_t bytes);
};

} // namespace BV::GP
