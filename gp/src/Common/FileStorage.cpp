#include "GP/FileStorage.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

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
    bool const missing = status.type() == fs::file_not_found;
    if (ec && !missing)
        return false;

    char const* mode = nullptr;
    switch (access) {
    case eReadWrite:
        mode = missing ? "w+b" : "r+b";
        break;
    case eWrite:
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
        int const op = LOCK_EX | (locking == eTryLock ? LOCK_NB : 0);
        int rc;
        do {
            rc = ::flock(fileno(m_file), op);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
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
    struct stat st
    {};
    m_size = ::fstat(fileno(m_file), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return true;
}

void FileStorage::close()
{
    if (m_file) {
        if (m_bLocked) {
            std::fflush(m_file);
            ::flock(fileno(m_file), LOCK_UN);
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
    int whence;
    switch (mode) {
    case eSeekSet:
        whence = SEEK_SET;
        break;
    case eSeekCur:
        if (m_state != eOpen && m_state != eEnd)
            return false;
        whence = SEEK_CUR;
        break;
    case eSeekEnd:
        whence = SEEK_END;
        break;
    default:
        // An unknown mode keeps the position, as a memory storage does.
        offset = 0;
        whence = SEEK_CUR;
        break;
    }
    if (::fseeko(m_file, static_cast<off_t>(offset), whence) != 0) {
        m_state = eError;
        return false;
    }
    if (m_state == eClosed || m_state == eError)
        m_state = eOpen;
    return true;
}

std::int64_t FileStorage::getPos64() const
{
    if (!m_file)
        return -1;
    off_t const pos = ::ftello(m_file);
    if (pos < 0)
        m_state = eError;
    return static_cast<std::int64_t>(pos);
}

} // namespace BV::GP
