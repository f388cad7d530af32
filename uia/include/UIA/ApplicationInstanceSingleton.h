#pragma once
// The single-instance check: an exclusive advisory lock on a file named after
// the application's key in the user's runtime directory. The first instance
// holds the lock for the rest of its life; a later one finds it taken.

#include <string>

namespace BV::UIA {

class ApplicationInstanceSingleton
{
public:
    enum Mode
    {
        kModeDefault = 0,
    };

    // False for an empty id; otherwise true exactly when another instance
    // with the same id holds the lock. The first call that gets the lock
    // keeps it (the descriptor stays open until the process ends).
    static bool hasConflictingInstance(std::string const& id, Mode mode = kModeDefault);

    // The lock file of an id: <runtime directory>/<id>.lock, the runtime
    // directory being $XDG_RUNTIME_DIR, else the user's cache folder
    // ($XDG_CACHE_HOME or ~/.cache); empty when neither exists. Characters
    // other than letters, digits, '-', '_' and '.' in the id become '_'.
    static std::string getLockFilePath(std::string const& id);

    // Gives up a lock held by this process (tests).
    static void release(std::string const& id);
};

} // namespace BV::UIA
