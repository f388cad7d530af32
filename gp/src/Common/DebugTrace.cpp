#include "GP/DebugTrace.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <set>
#include <string_view>

namespace BV::GP {

std::uint32_t DebugTrace::s_theMode = DebugTrace::eModeDefault;

namespace {

// Ordered with a transparent comparison, so that a group name is looked up
// without copying it.
std::set<std::string, std::less<>>& groups()
{
    static std::set<std::string, std::less<>> s_setDebugTraceGroups;
    return s_setDebugTraceGroups;
}

std::FILE* s_fErr = nullptr;

// An entry enables the group of the same name and every group continuing it
// with "." and more.
bool isListed(std::string_view name)
{
    auto const& set = groups();
    if (set.contains(name))
        return true;
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
        if (set.contains(name.substr(0, dot)))
            return true;
    }
    return false;
}

} // namespace

bool DebugTrace::isGroupEnabled(char const* group)
{
    if (!group || group[0] == '\0' || group[0] == '+')
        return true;
    std::string_view name(group);
    switch (s_theMode) {
    case eModeListed:
        if (name[0] == '-')
            name.remove_prefix(1);
        return isListed(name);
    case eModeAllButExcluded:
        if (name[0] != '-')
            return true;
        name.remove_prefix(1);
        return isListed(name);
    default:
        return false;
    }
}

bool DebugTrace::printLine(char const* group, CharSequence<char> const& text)
{
    if (!isGroupEnabled(group))
        return false;
    std::FILE* out = s_fErr ? s_fErr : stderr;
    // The text up to its first NUL, never beyond its length.
    char const* body = text.data() ? text.data() : "";
    int const length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    if (group && group[0] != '\0') {
        char const* name = (group[0] == '+' || group[0] == '-') ? group + 1 : group;
        std::fprintf(out, "%s: %.*s\n", name, length, body);
    } else {
        std::fprintf(out, "%.*s\n", length, body);
    }
    if (s_fErr)
        std::fflush(s_fErr);
    return true;
}

void DebugTrace::addGroup(std::string group)
{
    groups().insert(std::move(group));
}

void DebugTrace::clearGroupFilter()
{
    groups().clear();
}

void DebugTrace::setOutput(std::FILE* stream)
{
    s_fErr = stream;
}

std::FILE* DebugTrace::getOutput()
{
    return s_fErr;
}

void fcloseall()
{
    if (s_fErr) {
        std::fclose(s_fErr);
        s_fErr = nullptr;
    }
}

} // namespace BV::GP
