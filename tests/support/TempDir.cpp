#include "TempDir.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace testsupport {

TempDir::TempDir(std::string const& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp chooses a name nobody holds and makes the directory in one step.
    if (!mkdtemp(pattern.data()))
        throw std::filesystem::filesystem_error("cannot make a test directory", pattern,
                                                std::error_code(errno, std::generic_category()));
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace testsupport
