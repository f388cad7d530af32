/*
 * Keeps a process-wide list of callbacks that receive each stylesheet error line, guarded by one
 * mutex. addSink returns an id for removeSink to take; log copies the list under the lock and
 * calls the copies after releasing it. makeStandardErrorSink builds a callback that writes lines
 * to standard error with control characters escaped.
 */
#include "BWL/Style/StyleSheetErrorsLogSource.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace BV::BWL {

namespace {

struct tSinks
{
    std::mutex mutex;
    std::vector<std::pair<int, StyleSheetErrorsLogSource::tSink>> sinks;
    int nextId = 1;
};

tSinks& sinks()
{
    static tSinks s_sinks;
    return s_sinks;
}

} // namespace

int StyleSheetErrorsLogSource::addSink(tSink sink)
{
    tSinks& s = sinks();
    std::lock_guard lock(s.mutex);
    // Ids start at 1 and go up by one per sink; removeSink with an unknown id removes nothing.
    int const id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void StyleSheetErrorsLogSource::removeSink(int id)
{
    tSinks& s = sinks();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](auto const& entry) { return entry.first == id; });
}

void StyleSheetErrorsLogSource::removeAllSinks()
{
    tSinks& s = sinks();
    std::lock_guard lock(s.mutex);
    s.sinks.clear();
}

void StyleSheetErrorsLogSource::log(std::string const& line)
{
    // The sinks are called outside the lock, so that a sink may log or
    // register itself.
    std::vector<tSink> current;
    {
        tSinks& s = sinks();
        std::lock_guard lock(s.mutex);
        if (s.sinks.empty())
            return;
        current.reserve(s.sinks.size());
        for (auto const& entry : s.sinks)
            current.push_back(entry.second);
    }
    // A sink removed during this loop still gets this line, because the copy was taken earlier;
    // empty sinks are skipped.
    for (tSink const& sink : current) {
        if (sink)
            sink(line);
    }
}

StyleSheetErrorsLogSource::tSink StyleSheetErrorsLogSource::makeStandardErrorSink(std::string programName)
{
    return [programName = std::move(programName)](std::string const& line) {
        // Names in the messages come from skin files: control characters are
        // shown as escapes so that they cannot steer the terminal.
        std::string shown;
        shown.reserve(line.size());
        for (char c : line) {
            auto const byte = static_cast<unsigned char>(c);
            // Tab is kept; other control bytes and DEL become four-character escapes, e.g. byte
            // 0x1B becomes \x1B.
            if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                shown += escape;
            } else {
                shown += c;
            }
        }
        std::fprintf(stderr, "%s: %s\n", programName.c_str(), shown.c_str());
    };
}

} // namespace BV::BWL
