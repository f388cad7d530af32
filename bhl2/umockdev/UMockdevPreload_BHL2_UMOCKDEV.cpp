#include "BHL2/Sim/UMockdevPreload.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace BV::BHL2::Sim::UMockdevPreload {

namespace {

bool contains(char const* list, char const* item)
{
    return list && std::strstr(list, item) != nullptr;
}

} // namespace

bool isActive()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libumockdev-preload") != std::string::npos)
            return true;
    return false;
}

void exportToEnvironment()
{
    char const* preload = std::getenv("LD_PRELOAD");
    if (!contains(preload, "libumockdev-preload")) {
        std::string value = kLibrary;
        if (preload && *preload)
            value += std::string(":") + preload;
        ::setenv("LD_PRELOAD", value.c_str(), 1);
    }
    // AddressSanitizer insists on coming first in the list of loaded libraries;
    // the preload library only wraps system calls, which the sanitizer's own
    // wrappers still see.
    char const* options = std::getenv("ASAN_OPTIONS");
    if (!contains(options, "verify_asan_link_order")) {
        std::string value = "verify_asan_link_order=0";
        if (options && *options)
            value = std::string(options) + ":" + value;
        ::setenv("ASAN_OPTIONS", value.c_str(), 1);
    }
}

bool restartUnderPreload(char** argv, std::string& error)
{
    if (isActive())
        return true;
    // A restart that did not bring the library in would restart for ever.
    if (std::getenv("BHL2_UMOCKDEV_RESTARTED")) {
        error = std::string("the umockdev preload library (") + kLibrary + ") could not be loaded";
        return false;
    }
    ::setenv("BHL2_UMOCKDEV_RESTARTED", "1", 1);
    exportToEnvironment();
    ::execv("/proc/self/exe", argv);
    error = std::string("cannot restart under the umockdev preload library: ") + std::strerror(errno);
    return false;
}

} // namespace BV::BHL2::Sim::UMockdevPreload
