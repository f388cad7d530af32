#pragma once
// GDK's keyboard and modifier state in the terms of the platform layer.

#include "GP/Point.h"
#include "UIA/ViewInput.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

namespace BV::UIA::GTK {

// GDK modifier state -> UIA modifier bits, after the mapping of Keys.h:
// Ctrl -> Command, Super -> Control, Alt -> Alt, Shift, Caps Lock.
std::uint32_t modifiersFromGdk(GdkDisplay* display, guint state);
// The modifier state after a modifier key's press or release.
guint modifierStateAfter(GdkEventKey const* event);
// The virtual key of a hardware key code (evdev code + 8 on X11 and Wayland).
unsigned virtualKeyOf(guint16 hardwareKeycode);
// A key event's characters in the reference desktop's conventions (see
// NativeKeyEvent) for a GDK key value.
std::u16string referenceCharacters(guint keyval);
// The platform-neutral description of a GDK key event.
DETAIL::NativeKeyEvent nativeKeyEvent(GdkDisplay* display, GdkEventKey* event);
// The character a key of the current layout gives without modifiers,
// upper-cased; 0 without one.
char16_t layoutCharacter(GdkDisplay* display, unsigned evdev);
// The top-left of the primary monitor in root coordinates: the origin of
// desktop coordinates.
GP::Point primaryScreenOrigin(GdkDisplay* display);

} // namespace BV::UIA::GTK
