/*
 * Turns an event id and its data into one text line for the event log, and searches that log.
 * describe writes the id first and, when data is present, casts it to the structure that belongs
 * to that id and appends the fields the tests compare against. Ids without a case here, and any
 * event with null data, give the bare number.
 */
#include "TestDoubles.h"

#include "UIA/Menu.h"

#include <algorithm>
#include <sstream>

namespace uiatest {

std::string describe(unsigned id, EventData* data)
{
    std::ostringstream s;
    s << id;
    // Null data ends the line after the id, so events that carry no structure can be logged too.
    if (!data)
        return s.str();
    // Each case casts to the data type its id is sent with; a wrong pairing would read the wrong
    // fields.
    switch (id) {
    case kEventCommand:
        s << " cmd=" << static_cast<CommandEventData*>(data)->command;
        break;
    case kEventMenuValidate:
    case kEventMenuWillOpen:
        s << " cmd=" << static_cast<MenuEventData*>(data)->command;
        break;
    case kEventMouseButton: {
        auto* d = static_cast<MouseButtonEventData*>(data);
        // Modifiers print in hex and the stream goes back to decimal at once, so a later field in
        // the same line stays decimal.
        s << " btn=" << d->button << " state=" << d->state << " (" << d->position.x << "," << d->position.y
          << ") mods=" << std::hex << d->modifiers << std::dec;
        break;
    }
    case kEventMouseMove:
    case kEventMouseDrag:
    case kEventMouseEnter:
    case kEventMouseLeave: {
        auto* d = static_cast<MouseEventData*>(data);
        s << " (" << d->position.x << "," << d->position.y << ") mods=" << std::hex << d->modifiers
          << std::dec;
        break;
    }
    case kEventMouseWheel: {
        auto* d = static_cast<MouseWheelEventData*>(data);
        s << " axis=" << d->axis << " delta=" << d->delta;
        break;
    }
    case kEventKeyDown:
    case kEventKeyUp: {
        auto* d = static_cast<KeyEventData*>(data);
        s << std::hex << " key=" << d->key << " scan=" << d->scan << std::dec;
        // Only key-down lines carry first; key-up lines end at scan.
        if (id == kEventKeyDown)
            s << " first=" << d->first;
        break;
    }
    case kEventModifierKeys: {
        auto* d = static_cast<ModifierKeysEventData*>(data);
        s << std::hex << " mods=" << d->modifiers << std::dec << " vk=" << d->keyCode;
        break;
    }
    case kEventTextInsert:
        s << " text=" << static_cast<TextEventData*>(data)->text;
        break;
    case kEventMarkedText:
        s << " marked=" << static_cast<MarkedTextEventData*>(data)->text
          << " caret=" << static_cast<MarkedTextEventData*>(data)->caret;
        break;
    case kEventTextCommand:
        s << " textcmd=" << static_cast<KeyCommandEventData*>(data)->command
          << " extend=" << static_cast<KeyCommandEventData*>(data)->extendSelection;
        break;
    case kEventQuitRequest:
        s << " allow=" << static_cast<QuitRequestEventData*>(data)->allow;
        break;
    case kEventWindowCloseRequest:
        s << " allow=" << static_cast<CloseRequestEventData*>(data)->allow;
        break;
    case kEventWindowBackingScaleChanged:
        s << " scale=" << static_cast<BackingScaleEventData*>(data)->scale;
        break;
    case kEventOpenURL:
        s << " url=" << static_cast<OpenURLEventData*>(data)->url;
        break;
    case kEventOpenFile:
        s << " file=" << static_cast<OpenFileEventData*>(data)->path;
        break;
    default:
        break;
    }
    return s.str();
}

// Only a whole line that matches exactly counts; a substring of a logged line does not.
bool EventLog::contains(std::string const& line) const
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace uiatest
