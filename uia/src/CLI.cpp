/*
 * Keeps the process command line in static storage. parseCommandLineArguments copies every
 * argument into one contiguous buffer, builds an array of pointers into it, and publishes the
 * count and array. A file to open can be stored separately.
 */
#include "UIA/CLI.h"

#include <cstring>

namespace BV::UIA {

std::vector<char> CLI::s_collCmdlBuffer;
std::vector<char*> CLI::s_collCmdlArgs;
int CLI::s_argc = 0;
char** CLI::s_argv = nullptr;
std::string CLI::s_strOpenFileName;

void CLI::parseCommandLineArguments(int argc, char** argv)
{
    // A negative count, or a positive count with a null array, is treated as no arguments.
    if (argc < 0 || (argc > 0 && !argv))
        argc = 0;
    std::size_t total = 0;
    for (int i = 0; i < argc; ++i)
        total += (argv[i] ? std::strlen(argv[i]) : 0) + 1;
    s_collCmdlArgs.assign(static_cast<std::size_t>(argc), nullptr);
    s_collCmdlBuffer.assign(total, '\0');
    std::size_t offset = 0;
    for (int i = 0; i < argc; ++i) {
        std::size_t const n = argv[i] ? std::strlen(argv[i]) : 0;
        if (n)
            std::memcpy(s_collCmdlBuffer.data() + offset, argv[i], n);
        s_collCmdlBuffer[offset + n] = '\0';
        s_collCmdlArgs[static_cast<std::size_t>(i)] = s_collCmdlBuffer.data() + offset;
        offset += n + 1;
    }
    // The published pointers stay valid until the next parse reassigns both vectors.
    setCommandLineArguments(argc, s_collCmdlArgs.data());
}

void CLI::setCommandLineArguments(int argc, char** argv)
{
    s_argc = argc;
    s_argv = argv;
}

void CLI::setCommandLineFile(std::string const& path)
{
    s_strOpenFileName = path;
}

} // namespace BV::UIA
