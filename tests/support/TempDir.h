#pragma once
// A fresh directory for the files of one test, removed with everything in it
// when the object goes.

#include <boost/filesystem/path.hpp>

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir
{
public:
    // Made below the system's temporary directory as "<prefix>-XXXXXX",
    // readable by the owner only; throws when it cannot be made.
    explicit TempDir(std::string const& prefix = "qdq7-test");
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::filesystem::path const& path() const { return m_path; }
    std::filesystem::path operator/(std::string const& name) const { return m_path / name; }
    // The same directory for the foundation's functions, which take boost's paths.
    boost::filesystem::path boostPath() const { return boost::filesystem::path(m_path.native()); }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
