// The single-instance lock on Linux: an advisory lock (flock) on a file in the
// user's runtime directory, held by the instance that runs.
#include "UIA/ApplicationInstanceSingleton.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BV::UIA {

namespace {

std::mutex g_lockMutex;
std::map<std::string, int>& heldLocks()
{
    static std::map<std::string, int> locks;
    return locks;
}

bool isDirectory(std::string const& path)
{
    struct stat st
    {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder that belongs to the user: the session's runtime directory, else
// the user's cache directory (created when missing).
std::string runtimeDirectory()
{
    if (char const* d = std::getenv("XDG_RUNTIME_DIR"); d && *d == '/' && isDirectory(d))
        return d;
    std::string cache;
    if (char const* d = std::getenv("XDG_CACHE_HOME"); d && *d == '/')
        cache = d;
    else if (char const* h = std::getenv("HOME"); h && *h == '/')
        cache = std::string(h) + "/.cache";
    if (cache.empty())
        return {};
    if (!isDirectory(cache))
        ::mkdir(cache.c_str(), 0700);
    return isDirectory(cache) ? cache : std::string();
}

} // namespace

std::string ApplicationInstanceSingleton::getLockFilePath(std::string const& id)
{
    std::string const dir = runtimeDirectory();
    if (dir.empty() || id.empty())
        return {};
    std::string name;
    for (char c : id) {
        bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        name += plain ? c : '_';
    }
    if (name.find_first_not_of('.') == std::string::npos)
        name.insert(0, "_");
    return dir + "/" + name + ".lock";
}

bool ApplicationInstanceSingleton::hasConflictingInstance(std::string const& id, Mode)
{
    if (id.empty())
        return false;
    std::lock_guard lock(g_lockMutex);
    if (heldLocks().count(id))
        return false; // this process is the instance that holds it
    std::string const path = getLockFilePath(id);
    if (path.empty())
        return false; // nowhere to keep a lock: do not stop the program
    int const fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        heldLocks()[id] = fd;
        return false;
    }
    int const err = errno;
    ::close(fd);
    return err == EWOULDBLOCK;
}

void ApplicationInstanceSingleton::release(std::string const& id)
{
    std::lock_guard lock(g_lockMutex);
    auto it = heldLocks().find(id);
    if (it == heldLocks().end())
        return;
    ::close(it->second);
    heldLocks().erase(it);
}

} // namespace BV::UIA
