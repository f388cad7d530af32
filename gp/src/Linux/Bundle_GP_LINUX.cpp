// Where the running executable lies, from the kernel's /proc/self/exe link.
#include "GP/Bundle.h"

#include <boost/filesystem/operations.hpp>

namespace BV::GP {

boost::filesystem::path Bundle::executableDirectory()
{
    boost::system::error_code ec;
    boost::filesystem::path const exe = boost::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return {};
    return exe.parent_path();
}

} // namespace BV::GP
