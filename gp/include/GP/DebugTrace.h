#pragma once
// Grouped debug output to standard error (or a chosen stream).
//
// A null or empty group, or one starting with "+", is always printed. Other
// groups follow the filter mode: 0 prints no other group; 1 prints the listed
// groups (an entry "a" enables "a" and "a.b", not "ab"; a leading "-" of the
// group is ignored); 2 prints every group without a leading "-", and a group
// with a leading "-" (a verbose one) only when the rest of its name is listed.

#include "GP/CharSequence.h"

#include <cstdint>
#include <cstdio>
#include <fmt/format.h>
#include <string>
#include <utility>

namespace BV::GP {

class DebugTrace
{
public:
    enum eMode : std::uint32_t
    {
        eModeDefault = 0,
        eModeListed = 1,
        eModeAllButExcluded = 2,
    };

    static std::uint32_t s_theMode;

    // Writes "group: text\n" (or "text\n" without a group); false when the
    // group is disabled. The text's characters must be NUL-terminated.
    static bool printLine(char const* group, CharSequence<char> const& text);
    static bool isGroupEnabled(char const* group);

    // printLine with a "{}"-style format (fmt).
    template<class... Args>
    static bool print(char const* group, fmt::format_string<Args...> format, Args&&... args)
    {
        if (!isGroupEnabled(group))
            return false;
        std::string const text = fmt::format(format, std::forward<Args>(args)...);
        return printLine(group, text);
    }

    static void setMode(std::uint32_t mode) { s_theMode = mode; }
    static void addGroup(std::string group);
    static void clearGroupFilter();

    // The output stream (null: standard error). The stream is flushed after
    // each line and closed by GP::fcloseall().
    static void setOutput(std::FILE* stream);
    static std::FILE* getOutput();
};

// Closes the debug output stream if one is set, and forgets it.
void fcloseall();

} // namespace BV::GP
