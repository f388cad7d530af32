#pragma once
// A byte storage: a file, a memory block or a linked resource. Failures are
// never thrown: they show as state eError, a short count or false.

#include <cstddef>
#include <cstdint>

namespace BV::GP {

class IStorage
{
public:
    enum eAccessMode : std::uint32_t
    {
        eAccessNone = 0,
        eRead = 1,
        eWrite = 2,
        eReadWrite = 3,
    };
    enum eState : std::uint32_t
    {
        eClosed = 0,
        eOpen = 1,
        eEnd = 2,   // open; the end was reached exactly
        eError = 3, // a short read, a failed write or a failed seek
    };
    enum eSeekMode : std::uint32_t
    {
        eSeekSet = 0,
        eSeekCur = 1,
        eSeekEnd = 2,
    };
    enum eLockingMode : std::uint32_t
    {
        eNoLock = 0,
        eTryLock = 1,  // exclusive advisory lock without waiting
        eWaitLock = 2, // exclusive advisory lock, waiting
    };

    IStorage() = default;
    IStorage(IStorage const&) = delete;
    IStorage& operator=(IStorage const&) = delete;
    virtual ~IStorage() = default;

    virtual bool isOpen() const { return m_state != eClosed; }
    // Transfers require state eOpen or eEnd.
    virtual std::size_t read(void* destination, std::size_t count) = 0;
    virtual std::size_t write(void const* source, std::size_t count) = 0;
    virtual std::int32_t getPos() const { return static_cast<std::int32_t>(getPos64()); }
    // The position, or -1 when closed.
    virtual std::int64_t getPos64() const = 0;
    virtual bool seek(std::int32_t offset, eSeekMode mode) { return seek64(offset, mode); }
    virtual bool seek64(std::int64_t offset, eSeekMode mode) = 0;

    std::uint32_t getState() const noexcept { return m_state; }
    std::uint32_t getAccessMode() const noexcept { return m_accessMode; }
    bool hasError() const noexcept { return m_state == eError; }

protected:
    std::uint32_t m_accessMode = eAccessNone;
    mutable std::uint32_t m_state = eClosed;
};

} // namespace BV::GP
