#pragma once
// Event numbers of the application level, the command range and the timer,
// with their records. Window events are in Window.h, input events in
// InputEvents.h.

#include "GP/ResourceStorage.h"
#include "UIA/EventTarget.h"

#include <cstdint>
#include <string>

namespace BV::UIA {

// Four characters packed big-endian into 32 bits ('quit' -> 0x71756974), as a
// command number.
constexpr std::int32_t makeFourCC(char const (&c)[5]) noexcept
{
    return static_cast<std::int32_t>(GP::makeFourCharCode(c));
}

enum : unsigned
{
    kEventTimer = 2,

    kEventCommand = 1200,
    kEventMenuValidate = 1201,
    kEventMenuWillOpen = 1202,
    kEventCommandRangeFirst = 1200,
    kEventCommandRangeLast = 1299,

    kEventDragDropRangeFirst = 1300,
    kEventDragDropRangeLast = 1399,

    kEventAppActivated = 10000,
    kEventAppDeactivated = 10001,
    kEventQuitRequest = 10002,
    kEventOpenFile = 10003,
    kEventDisplaysChanged = 10005,
    kEventOpenURL = 10006,
};

// Commands with a fixed meaning.
constexpr std::int32_t kCommandQuit = makeFourCC("quit");
constexpr std::int32_t kCommandAbout = makeFourCC("abou");
constexpr std::int32_t kCommandPreferences = makeFourCC("pref");

struct CommandEventData : EventData
{
    std::int32_t command = 0;

    CommandEventData() = default;
    explicit CommandEventData(std::int32_t c) : command(c) {}
};

struct QuitRequestEventData : EventData
{
    bool allow = true; // a receiver clears it to refuse
};

struct OpenFileEventData : EventData
{
    char const* path = nullptr; // UTF-8, owned by the sender
};

struct OpenURLEventData : EventData
{
    std::string url; // UTF-8
};

struct TimerEventData : EventData
{
    HEventTimer timer = nullptr;
    std::int32_t interval = 0; // milliseconds
};

} // namespace BV::UIA
