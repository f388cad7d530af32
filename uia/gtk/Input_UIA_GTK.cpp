/*
 * Translates GDK key events and modifier state into the platform layer's terms, and asks the
 * keyboard layout and monitors about keys and positions. nativeKeyEvent combines the other
 * helpers: virtualKeyOf for the key, modifiersFromGdk for the modifier bits and
 * referenceCharacters for the text, read from a keyval translated again with only Shift and Num
 * Lock. Functions that take a display fall back to the event's own data, or to zero or empty
 * answers, when it is null.
 */
#include "Input_UIA_GTK.h"

#include "UIA/Keys.h"

namespace BV::UIA::GTK {

std::uint32_t modifiersFromGdk(GdkDisplay* display, guint state)
{
    auto s = GdkModifierType(state);
    // Adds the virtual bits, such as SUPER, for real modifiers the keymap maps to them, so Super
    // counts even when the state reports only a MOD bit; without a display this step is skipped.
    if (display)
        gdk_keymap_add_virtual_modifiers(gdk_keymap_get_for_display(display), &s);
    std::uint32_t m = 0;
    if (s & GDK_SHIFT_MASK)
        m |= kModifierShift;
    if (s & GDK_CONTROL_MASK)
        m |= kModifierCommand;
    if (s & GDK_MOD1_MASK)
        m |= kModifierAlt;
    if (s & GDK_SUPER_MASK)
        m |= kModifierControl;
    if (s & GDK_LOCK_MASK)
        m |= kModifierCapsLock;
    return m;
}

// Answers event->state changed by this key alone: a modifier's bit is set on press and cleared on
// release. For example, Shift_L pressed with state 0 gives GDK_SHIFT_MASK, while any other key
// leaves the state unchanged.
guint modifierStateAfter(GdkEventKey const* event)
{
    guint mask = 0;
    switch (event->keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        mask = GDK_SHIFT_MASK;
        break;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        mask = GDK_CONTROL_MASK;
        break;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
        mask = GDK_MOD1_MASK;
        break;
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
        // Super sets or clears both bits, so either reading of it follows the key.
        mask = GDK_SUPER_MASK | GDK_MOD4_MASK;
        break;
    case GDK_KEY_Caps_Lock:
        // Caps Lock toggles on press instead of following the key; its release changes nothing.
        return event->type == GDK_KEY_PRESS ? event->state ^ GDK_LOCK_MASK : event->state;
    default:
        return event->state;
    }
    return event->type == GDK_KEY_PRESS ? event->state | mask : event->state & ~mask;
}

unsigned virtualKeyOf(guint16 hardwareKeycode)
{
    // Codes below 8 have no evdev code and give kVKNone; 38, for example, looks up evdev 30.
    return hardwareKeycode >= 8 ? Keys::virtualKeyFromEvdev(hardwareKeycode - 8u) : kVKNone;
}

std::u16string referenceCharacters(guint keyval)
{
    char16_t c = 0;
    switch (keyval) {
    case GDK_KEY_BackSpace:
        c = 127;
        break;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
        c = 9;
        break;
    case GDK_KEY_ISO_Left_Tab:
        c = 25;
        break;
    case GDK_KEY_Return:
        c = 13;
        break;
    case GDK_KEY_KP_Enter:
        c = 3;
        break;
    case GDK_KEY_Escape:
        c = 27;
        break;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        c = 0xF700;
        break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        c = 0xF701;
        break;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        c = 0xF702;
        break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        c = 0xF703;
        break;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
        c = 0xF727;
        break;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        c = 0xF728;
        break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        c = 0xF729;
        break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        c = 0xF72B;
        break;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        c = 0xF72C;
        break;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        c = 0xF72D;
        break;
    case GDK_KEY_Clear:
    case GDK_KEY_KP_Begin:
        c = 0xF739;
        break;
    default:
        // F keys take consecutive codes: F3 gives 0xF704 + 2 = 0xF706, and F35 gives 0xF726.
        if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F35) {
            c = char16_t(0xF704 + (keyval - GDK_KEY_F1));
        } else {
            gunichar const u = gdk_keyval_to_unicode(keyval);
            // A keyval without a character gives an empty string.
            if (u == 0)
                return {};
            if (u > 0xFFFF) {
                // A character outside the basic plane: two UTF-16 units.
                gunichar const v = u - 0x10000;
                // For example, 0x1F600 gives v = 0xF600 and the units 0xD83D and 0xDE00.
                return std::u16string{char16_t(0xD800 + (v >> 10)), char16_t(0xDC00 + (v & 0x3FF))};
            }
            c = char16_t(u);
        }
        break;
    }
    return std::u16string(1, c);
}

DETAIL::NativeKeyEvent nativeKeyEvent(GdkDisplay* display, GdkEventKey* event)
{
    DETAIL::NativeKeyEvent key;
    key.virtualKey = virtualKeyOf(event->hardware_keycode);
    key.modifiers = modifiersFromGdk(display, event->state);
    key.native = event;
    // The key's character ignoring every modifier but Shift (and Num Lock,
    // which decides what the keypad types): AltGr and Ctrl do not change it.
    guint keyval = event->keyval;
    guint translated = 0;
    auto const keep = GdkModifierType(event->state & (GDK_SHIFT_MASK | GDK_MOD2_MASK));
    // When there is no display or the translation fails, the event's own keyval is kept, with
    // every modifier applied.
    if (display &&
        gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display), event->hardware_keycode,
                                            keep, event->group, &translated, nullptr, nullptr, nullptr))
        keyval = translated;
    key.characters = referenceCharacters(keyval);
    return key;
}

char16_t layoutCharacter(GdkDisplay* display, unsigned evdev)
{
    if (!display || evdev == 0)
        return 0;
    guint keyval = 0;
    // evdev + 8 undoes virtualKeyOf's offset; group 0 with no modifiers asks for the key's base
    // character.
    if (!gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(display), evdev + 8,
                                             GdkModifierType(0), 0, &keyval, nullptr, nullptr, nullptr))
        return 0;
    gunichar const u = gdk_keyval_to_unicode(keyval);
    // Control characters, DEL and characters that need two UTF-16 units give 0.
    if (u <= 31 || u > 0xFFFF || u == 127)
        return 0;
    // The character is upper-cased only when the upper case still fits in one unit, so 'q' gives
    // 'Q'.
    return char16_t(g_unichar_toupper(u) <= 0xFFFF ? g_unichar_toupper(u) : u);
}

GP::Point primaryScreenOrigin(GdkDisplay* display)
{
    if (!display)
        return {};
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Without a primary monitor the first one stands in; with no monitors the default point is
    // answered.
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return {};
    GdkRectangle r;
    gdk_monitor_get_geometry(monitor, &r);
    return GP::Point(r.x, r.y);
}

} // namespace BV::UIA::GTK
