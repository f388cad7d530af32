/*
 * Hands out fixed-size blocks from malloc'd packets. Each packet is cut into blocks threaded onto
 * an intrusive free list, whose link lives inside the free block itself. allocate pops the list
 * head, adding a packet when the list is empty, and release pushes a block back. One lock guards
 * the list, the packet list and the counters. Packets go back to the system only through
 * releaseAll, and only while no block is outstanding.
 */
#include "GP/RegularAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace BV::GP::DETAIL {

void SpinLock::pause() noexcept
{
    std::this_thread::yield();
}

RegularAllocatorBase::RegularAllocatorBase(std::size_t blockSize, std::size_t firstPacketBlocks,
                                           std::size_t maxPacketBlocks) noexcept
    : m_blockSize(std::max(blockSize, sizeof(tFreeBlock))), m_firstPacketBlocks(firstPacketBlocks),
      m_maxPacketBlocks(maxPacketBlocks), m_nextPacketBlocks(firstPacketBlocks)
{}

RegularAllocatorBase::~RegularAllocatorBase()
{
    // Blocks still handed out at process end stay valid until the end.
    if (m_outstanding == 0)
        releaseAll();
}

void RegularAllocatorBase::addPacket()
{
    std::size_t const blocks = m_nextPacketBlocks;
    auto* packet = static_cast<unsigned char*>(std::malloc(blocks * m_blockSize));
    if (!packet)
        throw std::bad_alloc();
    m_packets.push_back(packet);
    // Thread the new blocks onto the free list in address order.
    for (std::size_t i = blocks; i-- > 0;) {
        auto* block = reinterpret_cast<tFreeBlock*>(packet + i * m_blockSize);
        block->m_pNext = m_pFree;
        m_pFree = block;
    }
    m_capacity += blocks;
    // Packet sizes double up to the cap: with 4 first and 16 at most, they run 4, 8, 16, 16.
    m_nextPacketBlocks = std::min(m_maxPacketBlocks, blocks * 2);
}

void RegularAllocatorBase::setup()
{
    std::lock_guard lock(m_lock);
    if (m_packets.empty())
        addPacket();
}

bool RegularAllocatorBase::releaseAll()
{
    std::lock_guard lock(m_lock);
    if (m_outstanding != 0)
        return false;
    for (void* p : m_packets)
        std::free(p);
    m_packets.clear();
    m_pFree = nullptr;
    m_capacity = 0;
    // After a full release the next packet starts at the first size again.
    m_nextPacketBlocks = m_firstPacketBlocks;
    return true;
}

void* RegularAllocatorBase::allocate()
{
    std::lock_guard lock(m_lock);
    if (!m_pFree)
        addPacket();
    tFreeBlock* block = m_pFree;
    m_pFree = block->m_pNext;
    ++m_outstanding;
    return block;
}

void RegularAllocatorBase::release(void* p) noexcept
{
    if (!p)
        return;
    std::lock_guard lock(m_lock);
    auto* block = static_cast<tFreeBlock*>(p);
    block->m_pNext = m_pFree;
    m_pFree = block;
    --m_outstanding;
}

std::size_t RegularAllocatorBase::outstanding() const
{
    std::lock_guard lock(m_lock);
    return m_outstanding;
}

std::size_t RegularAllocatorBase::capacity() const
{
    std::lock_guard lock(m_lock);
    return m_capacity;
}

std::size_t RegularAllocatorBase::packetCount() const
{
    std::lock_guard lock(m_lock);
    return m_packets.size();
}

} // namespace BV::GP::DETAIL
