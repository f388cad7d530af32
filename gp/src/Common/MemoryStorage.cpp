/*
 * Keeps a storage in a byte buffer. The buffer is either a caller's fixed one (init), which is
 * never freed or grown, or an owned, zero-filled one (initGrowing) that write enlarges by a step
 * or by a factor. m_pos is the position, m_size the buffer size and m_length the furthest byte
 * written; reads and seeks are bounded by m_size, not by m_length. The state mirrors a file's:
 * eEnd at the buffer's end, eError after a short transfer or a bad seek, and close resets every
 * field.
 */
#include "GP/MemoryStorage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace BV::GP {

MemoryStorage::~MemoryStorage()
{
    close();
}

bool MemoryStorage::init(eAccessMode access, void* buffer, std::size_t size)
{
    close();
    m_bOwnsBuffer = false;
    m_bFixedSize = true;
    m_pBuffer = static_cast<std::uint8_t*>(buffer);
    // A null buffer gives size 0, so reads and seeks see nothing.
    m_size = buffer ? size : 0;
    m_pos = 0;
    m_accessMode = access;
    m_state = eOpen;
    return true;
}

bool MemoryStorage::initGrowing(std::size_t initialSize, std::size_t growthStep, float growthFactor)
{
    close();
    if (initialSize) {
        // calloc zero-fills, so bytes not yet written read as zeros.
        m_pBuffer = static_cast<std::uint8_t*>(std::calloc(initialSize, 1));
        if (!m_pBuffer)
            return false;
    }
    m_bOwnsBuffer = true;
    m_bFixedSize = false;
    m_size = initialSize;
    m_growthStep = growthStep;
    m_growthFactor = growthFactor;
    m_pos = 0;
    m_length = 0;
    m_accessMode = eReadWrite;
    m_state = eOpen;
    return true;
}

void MemoryStorage::close()
{
    if (m_bOwnsBuffer)
        std::free(m_pBuffer);
    m_bOwnsBuffer = false;
    m_bFixedSize = true;
    m_pBuffer = nullptr;
    m_size = 0;
    m_growthStep = 0;
    m_growthFactor = 0.0f;
    m_pos = 0;
    m_length = 0;
    m_accessMode = eAccessNone;
    m_state = eClosed;
}

std::size_t MemoryStorage::read(void* destination, std::size_t count)
{
    if (m_state != eOpen && m_state != eEnd)
        return 0;
    // Seek and write keep m_pos <= m_size, so this cannot underflow.
    std::size_t const remaining = m_size - m_pos;
    std::size_t n = count;
    // With size 10, position 8 and count 5, two bytes are copied, the position becomes 10 and the
    // state stays eError rather than becoming eEnd.
    if (count > remaining) {
        n = remaining;
        m_state = eError;
    }
    if (n)
        std::memcpy(destination, m_pBuffer + m_pos, n);
    m_pos += n;
    // Reaching the end exactly gives eEnd, which still allows reads and writes.
    if (m_state == eOpen && m_pos == m_size)
        m_state = eEnd;
    return n;
}

bool MemoryStorage::grow(std::size_t needed)
{
    // A fixed or borrowed buffer never grows.
    if (!m_bOwnsBuffer || m_bFixedSize)
        return false;
    // With neither a step nor a factor, or with a zero size, the buffer grows to exactly the bytes
    // needed.
    std::size_t newSize = needed;
    if (m_growthStep) {
        // Rounding up would wrap past the largest size, so it is refused.
        if (needed > std::numeric_limits<std::size_t>::max() - m_growthStep)
            return false;
        // For example, needing 100 bytes with step 64 gives 128.
        newSize = (needed + m_growthStep - 1) / m_growthStep * m_growthStep;
    } else if (m_growthFactor > 0.0f && m_size > 0) {
        // Grow by size x factor at a time (at least one byte per step).
        newSize = m_size;
        while (newSize < needed) {
            // Size 100 with factor 0.5 and 180 needed gives 150 and then 225; with size 10 and
            // factor 0.001 the step is 0, so it grows one byte at a time.
            auto const step = static_cast<std::size_t>(static_cast<double>(newSize) * m_growthFactor);
            newSize += step ? step : 1;
        }
    }
    auto* buffer = static_cast<std::uint8_t*>(std::calloc(newSize, 1));
    if (!buffer)
        return false;
    if (m_pos)
        std::memcpy(buffer, m_pBuffer, m_pos);
    std::free(m_pBuffer);
    m_pBuffer = buffer;
    m_size = newSize;
    // Clears eEnd, since there is now room after the position.
    m_state = eOpen;
    return true;
}

std::size_t MemoryStorage::write(void const* source, std::size_t count)
{
    if (m_state != eOpen && m_state != eEnd)
        return 0;
    // A storage opened for reading may lie over read-only bytes (a linked
    // resource, a caller's constant buffer): it is never written.
    if (!(m_accessMode & eWrite)) {
        if (count)
            m_state = eError;
        return 0;
    }
    std::size_t n = count;
    if (count > m_size - m_pos) {
        // The first test catches m_pos + count wrapping around.
        if (m_pos + count < m_pos || !grow(m_pos + count)) {
            // The part that fits is still written, then the state becomes eError.
            n = m_size - m_pos;
            m_state = eError;
        }
    }
    if (n)
        std::memcpy(m_pBuffer + m_pos, source, n);
    m_pos += n;
    // m_length only rises: seeking back and writing less keeps the earlier end.
    m_length = std::max(m_length, m_pos);
    if (m_state == eOpen && m_pos == m_size)
        m_state = eEnd;
    return n;
}

bool MemoryStorage::seek64(std::int64_t offset, eSeekMode mode)
{
    if (m_state == eClosed)
        return false;
    std::int64_t target = offset;
    bool overflow = false;
    switch (mode) {
    case eSeekSet:
        break;
    case eSeekCur:
        if (m_state != eOpen && m_state != eEnd)
            return false;
        overflow = __builtin_add_overflow(static_cast<std::int64_t>(m_pos), offset, &target);
        break;
    case eSeekEnd:
        overflow = __builtin_add_overflow(static_cast<std::int64_t>(m_size), offset, &target);
        break;
    default:
        // An unknown mode keeps the position; the target's state applies.
        target = static_cast<std::int64_t>(m_pos);
        break;
    }
    // A target equal to m_size is allowed and gives eEnd; with size 10, seeking -3 from the end
    // gives 7.
    if (overflow || target < 0 || static_cast<std::uint64_t>(target) > m_size) {
        m_state = eError;
        return false;
    }
    m_pos = static_cast<std::size_t>(target);
    m_state = m_pos == m_size ? eEnd : eOpen;
    return true;
}

std::int64_t MemoryStorage::getPos64() const
{
    return m_state == eClosed ? -1 : static_cast<std::int64_t>(m_pos);
}

} // namespace BV::GP
