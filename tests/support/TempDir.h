#pragma once
// A fresh directory for the files of one test, removed with everything in it
// when the object goes.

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

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
