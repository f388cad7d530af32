#pragma once
// Key codes and modifier bits shared by key events, accelerators and menu
// shortcuts, and the key tables that turn virtual key numbers into them.
//
// A key value is one uint32: the key in the low 17 bits (a character key
// carries the upper-case code point of its character, named keys the codes
// below), kKeyKeypad for keys of the numeric keypad, and the modifier bits.
//
// Virtual key numbers are those of the reference desktop (kVK_ANSI_A = 0 ...
// kVK_UpArrow = 126). On Linux they come from the hardware key code (the
// evdev scan code, independent of the keyboard layout) through
// virtualKeyFromEvdev(); keys without a counterpart get numbers above 255,
// which the tables never look up.
//
// Modifier mapping on Linux desktops (the one place that defines it): the
// Ctrl key gives kModifierCommand (Ctrl+Q quits, Ctrl+S saves, as the desktop
// expects), the Super ("Windows") key gives kModifierControl, Alt gives
// kModifierAlt, Shift gives kModifierShift and Caps Lock kModifierCapsLock.
// AltGr (level 3), Num Lock and the other lock keys carry no bit.

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

namespace BV::UIA {

enum : std::uint32_t
{
    kKeyEscape = 1,
    kKeyBackspace = 2,
    kKeyTab = 3,
    kKeyReturn = 5,
    kKeyInsert = 8,
    kKeyDelete = 9, // forward delete
    kKeyHome = 10,
    kKeyEnd = 11,
    kKeyPageUp = 12,
    kKeyPageDown = 13,
    kKeyUp = 14,
    kKeyDown = 15,
    kKeyLeft = 16,
    kKeyRight = 17,
    kKeyClear = 18,
    kKeyF1 = 0x10001,
    kKeyF2,
    kKeyF3,
    kKeyF4,
    kKeyF5,
    kKeyF6,
    kKeyF7,
    kKeyF8,
    kKeyF9,
    kKeyF10,
    kKeyF11,
    kKeyF12,

    kKeyCodeMask = 0x1FFFF,
    kKeyKeypad = 0x800000,

    kModifierCapsLock = 0x02000000,
    kModifierShift = 0x10000000,
    kModifierCommand = 0x20000000,
    kModifierControl = 0x40000000,
    kModifierAlt = 0x80000000,
    kModifierMask = kModifierCapsLock | kModifierShift | kModifierCommand | kModifierControl | kModifierAlt,
};

// Virtual key numbers that the code names.
enum : unsigned
{
    kVKReturn = 36,
    kVKTab = 48,
    kVKSpace = 49,
    kVKDelete = 51, // backspace
    kVKEscape = 53,
    kVKRightCommand = 54,
    kVKCommand = 55,
    kVKShift = 56,
    kVKCapsLock = 57,
    kVKOption = 58,
    kVKControl = 59,
    kVKRightShift = 60,
    kVKRightOption = 61,
    kVKRightControl = 62,
    kVKKeypadDecimal = 65,
    kVKKeypadClear = 71,
    kVKKeypadEnter = 76,
    kVKForwardDelete = 117,
    kVKLeftArrow = 123,
    kVKRightArrow = 124,
    kVKDownArrow = 125,
    kVKUpArrow = 126,
    kVKNone = 0x10000, // no virtual key
};

class Keys
{
public:
    // Answers the character that the current keyboard layout gives a virtual
    // key without modifiers, already upper-cased, or 0 when it gives none or
    // more than one UTF-16 unit.
    using LayoutTranslator = std::function<char16_t(unsigned virtualKey)>;

    // Builds the tables once: the fixed entries, the layout-independent scan
    // codes of the character keys, then the layout's characters for the
    // virtual keys 0-127 still without a code (skipped without translator).
    static bool init(LayoutTranslator const& translator = {});
    static void deInit();
    static bool isInitialised() noexcept { return s_bInit; }

    // Entry vk of the key table; scan receives entry vk of the scan table.
    static std::uint32_t macOSToUIA(unsigned vk, std::uint32_t& scan);
    // The first virtual key that produced a key code, or kVKNone.
    static unsigned uiaToMacOS(std::uint32_t keyCode);

    // Turns a key press into a key value (the view's key conversion): chars
    // are the characters of the key ignoring modifiers other than Shift,
    // vk its virtual key, modifiers the UIA modifier bits of the event.
    static std::uint32_t convertKeyEvent(std::u16string_view chars, unsigned vk, std::uint32_t modifiers,
                                         std::uint32_t& scan, bool& nonText);

    // Linux evdev key code (X11/Wayland hardware key code minus 8) -> virtual
    // key number; kVKNone + evdev for keys without a counterpart.
    static unsigned virtualKeyFromEvdev(unsigned evdev) noexcept;
    // The inverse; 0 for virtual keys no evdev key produces.
    static unsigned evdevFromVirtualKey(unsigned vk) noexcept;

    static std::uint32_t s_VKeyToUIA[256];
    static std::uint32_t s_VKeyToUIAScan[256];
    static std::map<std::uint32_t, unsigned> s_UIAToVKey;

private:
    static bool s_bInit;
};

} // namespace BV::UIA
