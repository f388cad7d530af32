#pragma once
// Fatal assertions: a failed assertion shows one message box and ends the
// process with status 1 (or throws GP::Assertion::exception in throw mode).
//
//     GP_ASSERT(index < size);
//     GP_ASSERT_MSG(ok, "stylesheet missing");

#include <exception>
#include <functional>
#include <string>

namespace BV::GP {

class Assertion
{
public:
    class exception : public std::exception
    {
    public:
        exception(char const* file, int line, char const* message);
        // "Assertion in %s:%d %s" or, without a message, "Assertion in %s:%d",
        // formatted into one process-wide buffer of 1024 bytes.
        char const* what() const noexcept override;
        char const* file() const noexcept { return m_bHasFile ? m_file.c_str() : nullptr; }
        int line() const noexcept { return m_line; }
        char const* message() const noexcept { return m_bHasMessage ? m_message.c_str() : nullptr; }

    private:
        std::string m_file;
        std::string m_message;
        int m_line;
        bool m_bHasFile;
        bool m_bHasMessage;
    };

    static bool s_bSilent;
    static bool s_bThrowException;
    static std::function<void(char const* file, int line, char const* message)> s_PreAssertionHandler;
    static std::function<void()> s_TerminationHandler;

    // Does not return: throws in throw mode, else shows the message box and
    // ends the process with status 1. A failure while one is being handled
    // ends the process at once.
    [[noreturn]] static void DoFail(char const* file, int line, char const* message);
    static void setSilent(bool silent) noexcept { s_bSilent = silent; }
};

} // namespace BV::GP

#define GP_ASSERT(condition)                                                                                 \
    ((condition) ? static_cast<void>(0) : ::BV::GP::Assertion::DoFail(__FILE__, __LINE__, #condition))
#define GP_ASSERT_MSG(condition, message)                                                                    \
    ((condition) ? static_cast<void>(0) : ::BV::GP::Assertion::DoFail(__FILE__, __LINE__, message))
