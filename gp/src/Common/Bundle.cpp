/*
 * Finds and holds the program's resource folder. The main bundle is decided once, under a mutex:
 * by default it is the folder at kRelativeResourcePath under the parent of the executable's
 * directory, or none when that is not a directory. overrideMain replaces that choice at any time.
 * A Bundle answers the paths of files in its folder only when they exist as regular files, and
 * lists the sorted names of its .lproj subfolders.
 */
#include "GP/Bundle.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <memory>
#include <mutex>

namespace BV::GP {

namespace fs = boost::filesystem;

namespace {

struct MainBundle
{
    std::mutex mutex;
    bool determined = false;
    std::unique_ptr<Bundle> bundle;
};

MainBundle& mainBundle()
{
    static MainBundle* s = new MainBundle; // lives until the process ends
    return *s;
}

std::unique_ptr<Bundle> findFromExecutable()
{
    fs::path const exeDir = Bundle::executableDirectory();
    if (exeDir.empty())
        return nullptr;
    // For an executable in /opt/app/bin this gives /opt/app/ joined with kRelativeResourcePath,
    // with ".." resolved lexically and no links followed.
    fs::path const dir = (exeDir / ".." / Bundle::kRelativeResourcePath).lexically_normal();
    boost::system::error_code ec;
    // The error-code form means a missing or unreadable folder answers null instead of throwing.
    if (!fs::is_directory(dir, ec))
        return nullptr;
    return std::make_unique<Bundle>(dir);
}

} // namespace

Bundle::Bundle(fs::path resourceDirectory) : m_resourceDirectory(std::move(resourceDirectory)) {}

Bundle const* Bundle::main()
{
    MainBundle& m = mainBundle();
    std::lock_guard lock(m.mutex);
    // The search runs only on the first call, unless overrideMain has already decided; a null
    // result is remembered too.
    if (!m.determined) {
        m.bundle = findFromExecutable();
        m.determined = true;
    }
    return m.bundle.get();
}

void Bundle::overrideMain(std::optional<fs::path> resourceDirectory)
{
    MainBundle& m = mainBundle();
    std::lock_guard lock(m.mutex);
    // No value searches again, an empty path means no bundle, and any other path is taken
    // unchecked.
    if (!resourceDirectory) {
        m.bundle = findFromExecutable();
    } else if (resourceDirectory->empty()) {
        m.bundle.reset();
    } else {
        m.bundle = std::make_unique<Bundle>(*resourceDirectory);
    }
    m.determined = true;
}

fs::path Bundle::pathForResource(std::string const& name, std::string const& type,
                                 std::string const& subfolder) const
{
    fs::path p = m_resourceDirectory;
    if (!subfolder.empty())
        p /= subfolder;
    p /= type.empty() ? name : name + "." + type;
    boost::system::error_code ec;
    // An empty path when the file is missing, is a directory, or its status cannot be read.
    return fs::is_regular_file(p, ec) ? p : fs::path();
}

std::vector<std::string> Bundle::localizations() const
{
    std::vector<std::string> codes;
    boost::system::error_code ec;
    for (fs::directory_iterator it(m_resourceDirectory, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path const& p = it->path();
        // For example, "fr.lproj" contributes "fr".
        if (p.extension() == ".lproj" && fs::is_directory(p, ec))
            codes.push_back(p.stem().string());
    }
    // Directory iteration order is unspecified; sorting keeps the result the same from run to run.
    std::sort(codes.begin(), codes.end());
    return codes;
}

} // namespace BV::GP
