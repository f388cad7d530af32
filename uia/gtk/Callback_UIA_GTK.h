#pragma once
// GTK and GLib call us from C: an exception must not unwind through their
// frames (it would leave the main context acquired and sources half
// dispatched). Every callback runs its C++ code through callGuarded: an
// exception ends the event loop and is raised again where the loop was run
// (MainLoop::run, MainLoop::iterateUntil).

#include <exception>
#include <utility>

namespace BV::UIA::GTK {

// Hands the exception to the running binding's loop; without a binding
// there is nobody to hand it to, and the program ends.
void callbackFailed(std::exception_ptr error) noexcept;

// Runs f; answers onError when it raised.
template<class R, class F>
R callGuarded(R onError, F&& f) noexcept
{
    try {
        return std::forward<F>(f)();
    } catch (...) {
        callbackFailed(std::current_exception());
        return onError;
    }
}

template<class F>
void callGuarded(F&& f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        callbackFailed(std::current_exception());
    }
}

} // namespace BV::UIA::GTK
