#pragma once
// A pool of fixed-size blocks on a free list, grown in packets: the first
// packet holds firstPacketBlocks blocks, each further packet twice as many as
// the one before, at most maxPacketBlocks. Every allocation and release is
// serialised by the pool's lock, held only for that one operation.

#include <atomic>
#include <cstddef>
#include <vector>

namespace BV::GP::DETAIL {

// A small lock for very short critical sections: uncontended it costs one
// atomic exchange, a fraction of a pthread mutex.
class SpinLock
{
public:
    void lock() noexcept
    {
        while (m_locked.exchange(true, std::memory_order_acquire)) {
            while (m_locked.load(std::memory_order_relaxed))
                pause();
        }
    }
    void unlock() noexcept { m_locked.store(false, std::memory_order_release); }

private:
    static void pause() noexcept;
    std::atomic<bool> m_locked{false};
};

class RegularAllocatorBase
{
public:
    RegularAllocatorBase(std::size_t blockSize, std::size_t firstPacketBlocks,
                         std::size_t maxPacketBlocks) noexcept;
    ~RegularAllocatorBase();
    RegularAllocatorBase(RegularAllocatorBase const&) = delete;
    RegularAllocatorBase& operator=(RegularAllocatorBase const&) = delete;

    // Sets up the first packet (nothing when packets exist).
    void setup();
    // Releases all packets; refused (false) while blocks are handed out.
    bool releaseAll();

    void* allocate();
    void release(void* block) noexcept;

    std::size_t outstanding() const; // blocks handed out
    std::size_t capacity() const;    // blocks in all packets
    std::size_t packetCount() const;
    std::size_t blockSize() const noexcept { return m_blockSize; }

private:
    struct tFreeBlock
    {
        tFreeBlock* m_pNext;
    };
    void addPacket();

    mutable SpinLock m_lock;
    tFreeBlock* m_pFree = nullptr;
    std::vector<void*> m_packets;
    std::size_t m_blockSize;
    std::size_t m_firstPacketBlocks;
    std::size_t m_maxPacketBlocks;
    std::size_t m_nextPacketBlocks;
    std::size_t m_capacity = 0;
    std::size_t m_outstanding = 0;
};

} // namespace BV::GP::DETAIL
