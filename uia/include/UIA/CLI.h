#pragma once
// The saved command line, for the application to query. No option is read.

#include <string>
#include <vector>

namespace BV::UIA {

class CLI
{
public:
    // Copies every argument into one buffer (each followed by a NUL) and
    // keeps pointers to the copies.
    static void parseCommandLineArguments(int argc, char** argv);
    static void setCommandLineArguments(int argc, char** argv);
    // A file handed over before the application exists (UTF-8 path).
    static void setCommandLineFile(std::string const& path);

    static int getArgc() noexcept { return s_argc; }
    static char** getArgv() noexcept { return s_argv; }
    static std::string const& getCommandLineFile() noexcept { return s_strOpenFileName; }

private:
    static std::vector<char> s_collCmdlBuffer;
    static std::vector<char*> s_collCmdlArgs;
    static int s_argc;
    static char** s_argv;
    static std::string s_strOpenFileName;
};

} // namespace BV::UIA
