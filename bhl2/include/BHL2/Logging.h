#pragma once
// The trace facility of the USB library: printf-style messages with a level and
// a category, to a standard stream or to the system log; and the messages the
// library always writes. All output of the library goes through here.

#include <cstdarg>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>

namespace BV::BHL2::Logging {

enum Level : std::uint32_t
{
    eLevelDebug = 0,
    eLevelDiagnostic = 1, // failed requests (with a category)
    eLevelError = 2,
    eLevelCritical = 3,
};

// The process-wide report level: a message of level L is produced only when the
// report level is at most L. Initially 2.
extern std::uint32_t __reportLevelAsUInt;

// Where formatted messages go, indexed by the current report level; null sends
// levels 2 and 3 to the system log and drops the others. Initially standard
// error, standard error, none, none.
extern std::ostream* destinationStream[4];

// Categories whose level-1 messages may be produced. Initially empty.
extern std::set<std::string> allowedCategories;

bool isAllowedCategory(char const* category);

// Replaces the system log writer (tests only; null restores the platform's
// system log, where level 2 is an error and level 3 a critical entry).
using SystemLogWriter = void (*)(Level level, char const* message);
void setSystemLogWriter(SystemLogWriter writer);

// Messages the library writes whatever the report level: what is wrong with a
// device's descriptors or its interface goes to messageStream (standard
// output), what is wrong with the USB stack or a callback to warningStream
// (standard error). A null stream drops them. Set before other threads start
// (tests; a program that keeps standard output for its own text).
extern std::ostream* messageStream;
extern std::ostream* warningStream;
void message(char const* format, ...) __attribute__((format(printf, 1, 2)));
void warning(char const* format, ...) __attribute__((format(printf, 1, 2)));

namespace detail {
// The platform's system log (Logging_BHL2_LINUX.cpp).
void writeToSystemLog(Level level, char const* message);
void __trace__msg(Level level, char const* format, ...) __attribute__((format(printf, 2, 3)));
void __trace__msgv(Level level, char const* format, va_list args);
} // namespace detail

// Level-1 message of a category, produced only if the report level is below 2
// and the category is allowed; the category is the first %s of the format.
void traceCategory(char const* category, char const* format, ...) __attribute__((format(printf, 2, 3)));

// Level-2 message, produced if the report level is at most 2.
void traceError(char const* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace BV::BHL2::Logging
