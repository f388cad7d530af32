#pragma once
// The application interface that the module holds.

#include <chrono>
#include <cstdint>
#include <functional>

namespace BV::UIA {

class AppModule;

// Handle of a delayed task (executeAfter): 0, 1, 2, ... in order of the calls.
using TimerHandle = std::uint64_t;

class IApplication
{
public:
    using Function = std::function<void()>;
    using Duration = std::chrono::microseconds;

    virtual ~IApplication() = default;
    virtual void setModuleOwner(AppModule* owner) = 0;
    virtual int run() = 0;
    virtual bool init() = 0;
    virtual void deInit(bool initialised) = 0;
    virtual void postQuit() = 0;
    // Any thread: runs f on the main thread as soon as possible.
    virtual void executeOnMainThread(Function f) = 0;
    virtual void setMasterTimerTimeout(unsigned ms) = 0;
    virtual unsigned getMasterTimerTimeout() const = 0;
    // Any thread: runs f on the main thread after the duration.
    virtual TimerHandle executeAfter(Duration delay, Function f) = 0;
    // Any thread: a task that has not started will not run.
    virtual void cancelTimer(TimerHandle handle) = 0;
};

} // namespace BV::UIA
