// File storages on Linux: advisory locks with flock(2), sizes from fstat(2),
// 64-bit positions with fseeko/ftello.

#include "../Common/OS_GP.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

namespace BV::GP::DETAIL {

bool lockFile(std::FILE* file, bool wait)
{
    // Takes an exclusive lock; without wait, a lock held elsewhere makes flock fail at once
    // instead of blocking.
    int const op = LOCK_EX | (wait ? 0 : LOCK_NB);
    int rc;
    // A signal interrupting the wait retries rather than reporting failure.
    do {
        rc = ::flock(fileno(file), op);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void unlockFile(std::FILE* file)
{
    ::flock(fileno(file), LOCK_UN);
}

std::uint64_t fileSize(std::FILE* file)
{
    struct stat st
    {};
    // A failing fstat reads as size 0, the same as an empty file.
    return ::fstat(fileno(file), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool seekFile(std::FILE* file, std::int64_t offset, int origin)
{
    // Origin 0 means set and 1 means current; any other value seeks from the end.
    int const whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    return ::fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t filePosition(std::FILE* file)
{
    return static_cast<std::int64_t>(::ftello(file));
}

} // namespace BV::GP::DETAIL
