#pragma once
// The program's resource folder (its "application bundle"): skin files,
// language catalogs (<CODE>.lproj/<domain>.mo) and other supplied files.
//
// It is found from the executable's own location (/proc/self/exe) as
// <directory of the executable>/../share/qdq7-updater: in the build tree
// (executables in <build>/bin, resources in <build>/share/qdq7-updater) and
// after installation (<prefix>/bin, <prefix>/share/qdq7-updater) alike.
// When that folder does not exist, the program has no bundle.

#include <boost/filesystem/path.hpp>
#include <optional>
#include <string>
#include <vector>

namespace BV::GP {

class Bundle
{
public:
    // The folder's path below the installation prefix.
    static constexpr char const* kRelativeResourcePath = "share/qdq7-updater";

    explicit Bundle(boost::filesystem::path resourceDirectory);

    // The program's bundle, or null when it has none. Determined on first use.
    static Bundle const* main();
    // Replaces the program's bundle (tests, tools): a path makes it that
    // folder, an empty path makes the program bundle-less; std::nullopt
    // returns to the folder found from the executable.
    static void overrideMain(std::optional<boost::filesystem::path> resourceDirectory);
    // The executable's directory (empty when /proc/self/exe cannot be read).
    static boost::filesystem::path executableDirectory();

    boost::filesystem::path const& resourceDirectory() const noexcept { return m_resourceDirectory; }
    // The file <subfolder>/<name>.<type> of the folder (no "." when type is
    // empty), or an empty path when it is not a regular file.
    boost::filesystem::path pathForResource(std::string const& name, std::string const& type,
                                            std::string const& subfolder = {}) const;
    // The language codes of the folder's "<CODE>.lproj" subfolders, sorted.
    std::vector<std::string> localizations() const;

private:
    boost::filesystem::path m_resourceDirectory;
};

} // namespace BV::GP
