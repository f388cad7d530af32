/*
 * Wraps a C stdio file as a storage with a state. open checks the path, picks an fopen mode from
 * the access mode, optionally takes an advisory lock through the platform layer, and records the
 * path and size. close undoes all of that and is also run by open and by the destructor. read and
 * write work only in the open or end state and turn any short transfer into the error state, which
 * a successful seek clears again.
 */
#include "GP/FileStorage.h"

#include "OS_GP.h"

#include <boost/filesystem/operations.hpp>

namespace BV::GP {

namespace fs = boost::filesystem;

FileStorage::~FileStorage()
{
    close();
}

bool FileStorage::open(fs::path const& path, eAccessMode access, eLockingMode locking)
{
    close();

    boost::system::error_code ec;
    fs::file_status const status = fs::status(path, ec);
    // A path that does not exist is not an error here, since the write modes create it.
    bool const missing = status.type() == fs::file_not_found;
    if (ec && !missing)
        return false;

    char const* mode = nullptr;
    switch (access) {
    case eReadWrite:
        // r+b keeps existing content but fails on a missing file, so w+b creates one instead.
        mode = missing ? "w+b" : "r+b";
        break;
    case eWrite:
        // eWrite truncates an existing file.
        mode = "wb";
        break;
    case eRead:
        if (status.type() == fs::directory_file)
            return false;
        mode = "rb";
        break;
    default:
        return false;
    }

    m_file = std::fopen(path.c_str(), mode);
    if (!m_file) {
        m_state = eError;
        return false;
    }
    if (locking == eTryLock || locking == eWaitLock) {
        // On lock failure the file is closed again, so no handle stays open while the state reads
        // eError.
        if (!DETAIL::lockFile(m_file, locking == eWaitLock)) {
            std::fclose(m_file);
            m_file = nullptr;
            m_state = eError;
            return false;
        }
    }
    m_bLocked = locking != eNoLock;
    m_accessMode = access;
    m_state = eOpen;
    m_path = path;
    m_size = DETAIL::fileSize(m_file);
    return true;
}

void FileStorage::close()
{
    if (m_file) {
        if (m_bLocked) {
            // Buffered data is flushed while the lock is still held, before it is released.
            std::fflush(m_file);
            DETAIL::unlockFile(m_file);
        }
        std::fclose(m_file);
    }
    m_file = nullptr;
    m_state = eClosed;
    m_accessMode = eAccessNone;
    m_path.clear();
    m_size = 0;
    m_bLocked = false;
}

std::size_t FileStorage::read(void* destination, std::size_t count)
{
    if (!m_file || (m_state != eOpen && m_state != eEnd))
        return 0;
    std::size_t const n = std::fread(destination, 1, count, m_file);
    // A short read is an error even at a clean end of file. For example, asking for 8 bytes with 5
    // left returns 5 and sets eError; a full read sets eEnd only if stdio saw the end.
    if (n == count)
        m_state = std::feof(m_file) ? eEnd : eOpen;
    else
        m_state = eError;
    return n;
}

std::size_t FileStorage::write(void const* source, std::size_t count)
{
    if (!m_file || (m_state != eOpen && m_state != eEnd))
        return 0;
    if (std::fwrite(source, 1, count, m_file) == count) {
        // A successful write clears eEnd.
        m_state = eOpen;
        return count;
    }
    m_state = eError;
    return 0;
}

bool FileStorage::seek64(std::int64_t offset, eSeekMode mode)
{
    if (!m_file)
        return false;
    int origin;
    switch (mode) {
    case eSeekSet:
        origin = 0;
        break;
    case eSeekCur:
        // A relative seek needs a known position, so it is refused after an error.
        if (m_state != eOpen && m_state != eEnd)
            return false;
        origin = 1;
        break;
    case eSeekEnd:
        origin = 2;
        break;
    default:
        // An unknown mode keeps the position, as a memory storage does.
        offset = 0;
        origin = 1;
        break;
    }
    if (!DETAIL::seekFile(m_file, offset, origin)) {
        m_state = eError;
        return false;
    }
    // A successful seek brings an error state back to open.
    if (m_state == eClosed || m_state == eError)
        m_state = eOpen;
    return true;
}

std::int64_t FileStorage::getPos64() const
{
    if (!m_file)
        return -1;
    std::int64_t const pos = DETAIL::filePosition(m_file);
    // A failed position query is recorded as an error even on a const object.
    if (pos < 0)
        m_state = eError;
    return pos;
}

} // namespace BV::GP
