/*
 * Reads and writes unsigned integers of 1 to 8 bytes through the storage, in the stream's byte
 * order.
 */
#include "GP/Stream.h"

namespace BV::GP {

std::uint64_t Stream::readUnsigned(std::size_t bytes)
{
    std::uint8_t buffer[8] = {}; // bytes missing from a short read count as 0
    // The count actually read is ignored; bytes must not exceed 8, the buffer's size.
    m_pStorage->read(buffer, bytes);
    std::uint64_t value = 0;
    if (m_byteOrder == Endian::eLittleEndian) {
        // Little-endian builds the value from the last byte down, so bytes 34 12 give 0x1234.
        for (std::size_t i = bytes; i-- > 0;)
            value = (value << 8) | buffer[i];
    } else {
        for (std::size_t i = 0; i < bytes; ++i)
            value = (value << 8) | buffer[i];
    }
    return value;
}

void Stream::writeUnsigned(std::uint64_t value, std::size_t bytes)
{
    std::uint8_t buffer[8];
    for (std::size_t i = 0; i < bytes; ++i) {
        // Byte i is the i-th least significant; big-endian mirrors its slot, so 0x1234 in two
        // bytes is written 12 34.
        std::size_t const slot = m_byteOrder == Endian::eLittleEndian ? i : bytes - 1 - i;
        buffer[slot] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    m_pStorage->write(buffer, bytes);
}

std::uint8_t Stream::readU8()
{
    return static_cast<std::uint8_t>(readUnsigned(1));
}

std::uint16_t Stream::readU16()
{
    return static_cast<std::uint16_t>(readUnsigned(2));
}

std::uint32_t Stream::readU32()
{
    return static_cast<std::uint32_t>(readUnsigned(4));
}

void Stream::writeU8(std::uint8_t value)
{
    writeUnsigned(value, 1);
}

void Stream::writeU16(std::uint16_t value)
{
    writeUnsigned(value, 2);
}

void Stream::writeU32(std::uint32_t value)
{
    writeUnsigned(value, 4);
}

} // namespace BV::GP
