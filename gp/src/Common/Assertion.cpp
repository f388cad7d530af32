/*
 * Reports a failed assertion and ends the process: DoFail drops unusable texts, throws
 * Assertion::exception when s_bThrowException is set, else runs the pre-assertion handler, shows
 * the error in a message box, runs the termination handler, flushes files and exits with status 1.
 */
#include "GP/Assertion.h"

#include "GP/DebugTrace.h"
#include "GP/Message.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace BV::GP {

bool Assertion::s_bSilent = true;
bool Assertion::s_bThrowException = false;
std::function<void(char const*, int, char const*)> Assertion::s_PreAssertionHandler;
std::function<void()> Assertion::s_TerminationHandler;

namespace {

// Starts at 1: the first failure reads 1 and goes on, leaving 0; a failure during that handling
// reads 0 and aborts.
std::atomic<std::int32_t> s_iAssertReenter{1};
// what() formats into this one buffer, so each call overwrites the text an earlier call returned.
char s_whatBuffer[1024];

// Texts of 1024 bytes or more, or with a byte of 0x80 or above, are dropped.
char const* acceptable(char const* s)
{
    if (!s)
        return nullptr;
    std::size_t i = 0;
    for (; s[i] != '\0'; ++i) {
        if (i >= 1023 || static_cast<unsigned char>(s[i]) >= 0x80)
            return nullptr;
    }
    return s;
}

} // namespace

// A null file or message is kept as empty text; the flags let what() leave out a missing message.
Assertion::exception::exception(char const* file, int line, char const* message)
    : m_file(file ? file : ""), m_message(message ? message : ""), m_line(line), m_bHasFile(file != nullptr),
      m_bHasMessage(message != nullptr)
{}

char const* Assertion::exception::what() const noexcept
{
    if (m_bHasMessage)
        std::snprintf(s_whatBuffer, sizeof s_whatBuffer, "Assertion in %s:%d %s", m_file.c_str(), m_line,
                      m_message.c_str());
    else
        std::snprintf(s_whatBuffer, sizeof s_whatBuffer, "Assertion in %s:%d", m_file.c_str(), m_line);
    return s_whatBuffer;
}

void Assertion::DoFail(char const* file, int line, char const* message)
{
    file = acceptable(file);
    message = acceptable(message);
    if (s_bThrowException)
        throw exception(file, line, message);
    if (s_iAssertReenter.fetch_sub(1) <= 0)
        std::abort(); // a failure while one is being handled

    if (s_PreAssertionHandler)
        s_PreAssertionHandler(file, line, message);

    char text[1024];
    if (message)
        std::snprintf(text, sizeof text, "Error %s:%d\n\n%s", file ? file : "", line, message);
    else
        std::snprintf(text, sizeof text, "Error %s:%d", file ? file : "", line);
    Message::show(text, Message::eTypeOK, Message::eButtonNone, Message::eIconNone, nullptr);

    if (s_TerminationHandler)
        s_TerminationHandler();
    fcloseall();
    std::fflush(nullptr);
    // _Exit runs no atexit handlers or static destructors, which is why streams are flushed just
    // before.
    std::_Exit(1);
}

} // namespace BV::GP
