/*
 * Routes printf-style diagnostics to streams picked by a global report level. Error and critical
 * messages fall back to a replaceable system-log writer when that level has no stream.
 * __reportLevelAsUInt indexes destinationStream: levels 0 and 1 write to std::cerr, while 2, 3 and
 * anything above 3 have no stream. Category traces pass only below level 2 and only for names in
 * allowedCategories, and errors pass at level 2 or below. message and warning ignore the level and
 * write to their own streams, and every stream write shares one lock so concurrent texts do not
 * interleave.
 */
#include "BHL2/Logging.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

namespace BV::BHL2::Logging {

std::uint32_t __reportLevelAsUInt = 2;
// Indexed by the report level; a null slot means nothing is written to a stream at that level.
std::ostream* destinationStream[4] = {&std::cerr, &std::cerr, nullptr, nullptr};
std::set<std::string> allowedCategories;
std::ostream* messageStream = &std::cout;
std::ostream* warningStream = &std::cerr;

namespace {

std::mutex mtxTrace;

// Atomic so setSystemLogWriter can swap the writer while other threads log; each message loads it
// exactly once.
std::atomic<SystemLogWriter> s_systemLog{&detail::writeToSystemLog};

// Formats into a buffer (vsnprintf never writes past it: a longer message is
// cut), then writes the text whole under the trace lock.
void writeFormatted(std::ostream* stream, char const* format, va_list args)
{
    // A null stream silences that channel, for example messageStream set to nullptr.
    if (!stream)
        return;
    char buffer[1024];
    // This consumes args, so each caller passes a fresh va_list and ends it afterwards.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    std::lock_guard guard(mtxTrace);
    *stream << buffer;
    stream->flush();
}

} // namespace

bool isAllowedCategory(char const* category)
{
    return category && allowedCategories.count(category) != 0;
}

void setSystemLogWriter(SystemLogWriter writer)
{
    // A null writer restores the default, so the stored pointer is never null.
    s_systemLog.store(writer ? writer : &detail::writeToSystemLog);
}

namespace detail {

void __trace__msgv(Level level, char const* format, va_list args)
{
    // Read once so the range check and the index use the same value.
    std::uint32_t const reportLevel = __reportLevelAsUInt;
    std::ostream* stream = reportLevel < 4 ? destinationStream[reportLevel] : nullptr;
    if (stream) {
        writeFormatted(stream, format, args);
        return;
    }
    // With no stream for the level, only error and critical messages go anywhere; all others are
    // dropped.
    if (level != eLevelError && level != eLevelCritical)
        return;
    // The system log gets the message whole, as syslog(3) would format it.
    va_list measure;
    // Measuring consumes its va_list, so it runs on a copy and args stays fresh for the real write
    // below.
    va_copy(measure, args);
    int const length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return;
    // For example, a 40-character message gets 41 bytes, the last for the terminating NUL, so the
    // system log is not cut at 1023 characters as stream output is.
    std::vector<char> message(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(message.data(), message.size(), format, args);
    s_systemLog.load()(level, message.data());
}

void __trace__msg(Level level, char const* format, ...)
{
    va_list args;
    va_start(args, format);
    __trace__msgv(level, format, args);
    va_end(args);
}

} // namespace detail

void traceCategory(char const* category, char const* format, ...)
{
    // Passes only at report levels 0 and 1; at the initial level 2 every category trace is
    // dropped.
    if (__reportLevelAsUInt >= 2 || !isAllowedCategory(category))
        return;
    va_list args;
    va_start(args, format);
    detail::__trace__msgv(eLevelDiagnostic, format, args);
    va_end(args);
}

void traceError(char const* format, ...)
{
    // Errors pass at levels 0 to 2; at level 2 no stream exists, so they reach the system-log
    // writer.
    if (__reportLevelAsUInt > 2)
        return;
    va_list args;
    va_start(args, format);
    detail::__trace__msgv(eLevelError, format, args);
    va_end(args);
}

void message(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    writeFormatted(messageStream, format, args);
    va_end(args);
}

void warning(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    writeFormatted(warningStream, format, args);
    va_end(args);
}

} // namespace BV::BHL2::Logging
