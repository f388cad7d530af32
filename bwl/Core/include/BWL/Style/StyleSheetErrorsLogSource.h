#pragma once
// The process-wide list of sinks for stylesheet and skin resource messages.
// Every stylesheet error and every missing resource is passed, as one line of
// text, to each registered sink. Problems in a skin are never fatal: they are
// only reported here.

#include <functional>
#include <string>

namespace BV::BWL {

class StyleSheetErrorsLogSource
{
public:
    using tSink = std::function<void(std::string const&)>;

    // Registers a sink; the answer identifies it for removeSink.
    static int addSink(tSink sink);
    static void removeSink(int id);
    static void removeAllSinks();

    // Passes the line to every sink, in the order they were added.
    static void log(std::string const& line);

    // A sink that prints each line on standard error as "<program>: <line>",
    // for the program to register so that a skin author sees the messages.
    static tSink makeStandardErrorSink(std::string programName);
};

} // namespace BV::BWL
