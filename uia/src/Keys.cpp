#include "UIA/Keys.h"

#include <array>
#include <utility>

namespace BV::UIA {

std::uint32_t Keys::s_VKeyToUIA[256] = {};
std::uint32_t Keys::s_VKeyToUIAScan[256] = {};
std::map<std::uint32_t, unsigned> Keys::s_UIAToVKey;
bool Keys::s_bInit = false;

namespace {

// Keys with the same value in the key and the scan table.
constexpr std::pair<unsigned, std::uint32_t> kFixedEntries[] = {
    {53, kKeyEscape},
    {51, kKeyBackspace},
    {48, kKeyTab},
    {36, kKeyReturn},
    {117, kKeyDelete},
    {115, kKeyHome},
    {119, kKeyEnd},
    {116, kKeyPageUp},
    {121, kKeyPageDown},
    {71, kKeyClear},
    {126, kKeyUp},
    {125, kKeyDown},
    {123, kKeyLeft},
    {124, kKeyRight},
    {122, kKeyF1},
    {120, kKeyF2},
    {99, kKeyF3},
    {118, kKeyF4},
    {96, kKeyF5},
    {97, kKeyF6},
    {98, kKeyF7},
    {100, kKeyF8},
    {101, kKeyF9},
    {109, kKeyF10},
    {103, kKeyF11},
    {111, kKeyF12},
    {29, '0'},
    {18, '1'},
    {19, '2'},
    {20, '3'},
    {21, '4'},
    {23, '5'},
    {22, '6'},
    {26, '7'},
    {28, '8'},
    {25, '9'},
    {75, kKeyKeypad | '/'},
    {67, kKeyKeypad | '*'},
    {78, kKeyKeypad | '-'},
    {69, kKeyKeypad | '+'},
    {65, kKeyKeypad | ','}, // a comma, not a full stop
    {76, kKeyKeypad | kKeyReturn},
    {81, kKeyKeypad | '='},
    {82, kKeyKeypad | '0'},
    {83, kKeyKeypad | '1'},
    {84, kKeyKeypad | '2'},
    {85, kKeyKeypad | '3'},
    {86, kKeyKeypad | '4'},
    {87, kKeyKeypad | '5'},
    {88, kKeyKeypad | '6'},
    {89, kKeyKeypad | '7'},
    {91, kKeyKeypad | '8'},
    {92, kKeyKeypad | '9'},
};

// Layout-independent scan codes of the character keys: their characters on
// the US layout, upper case.
constexpr std::pair<unsigned, std::uint32_t> kScanEntries[] = {
    {0, 'A'},  {1, 'S'},  {2, 'D'},  {3, 'F'},  {4, 'H'},  {5, 'G'},  {6, 'Z'},  {7, 'X'},
    {8, 'C'},  {9, 'V'},  {10, '~'}, {11, 'B'}, {12, 'Q'}, {13, 'W'}, {14, 'E'}, {15, 'R'},
    {16, 'Y'}, {17, 'T'}, {24, '='}, {27, '-'}, {30, ']'}, {31, 'O'}, {32, 'U'}, {33, '['},
    {34, 'I'}, {35, 'P'}, {37, 'L'}, {38, 'J'}, {39, '"'}, {40, 'K'}, {41, ';'}, {42, '\\'},
    {43, ','}, {44, '/'}, {45, 'N'}, {46, 'M'}, {47, '.'}, {49, ' '},
};

// Characters of the reference desktop's function keys.
constexpr std::pair<char16_t, std::uint32_t> kFunctionCharacters[] = {
    {0xF700, kKeyUp},     {0xF701, kKeyDown},     {0xF702, kKeyLeft},  {0xF703, kKeyRight},
    {0xF704, kKeyF1},     {0xF705, kKeyF2},       {0xF706, kKeyF3},    {0xF707, kKeyF4},
    {0xF708, kKeyF5},     {0xF709, kKeyF6},       {0xF70A, kKeyF7},    {0xF70B, kKeyF8},
    {0xF70C, kKeyF9},     {0xF70D, kKeyF10},      {0xF70E, kKeyF11},   {0xF70F, kKeyF12},
    {0xF727, kKeyInsert}, {0xF728, kKeyDelete},   {0xF729, kKeyHome},  {0xF72B, kKeyEnd},
    {0xF72C, kKeyPageUp}, {0xF72D, kKeyPageDown}, {0xF739, kKeyClear},
};

// evdev key code -> virtual key number (0xFF: none). The key left of 1
// (KEY_GRAVE) is the ANSI grave key, the extra ISO key beside the left Shift
// (KEY_102ND) the ISO section key, Insert sits where the Help key is, Num Lock
// where the keypad's Clear key is. Ctrl is the Command key and Super the
// Control key (see the modifier mapping in Keys.h).
constexpr unsigned char kNone = 0xFF;
constexpr std::array<unsigned char, 128> makeEvdevTable()
{
    std::array<unsigned char, 128> t{};
    for (auto& v : t)
        v = kNone;
    t[1] = 53;    // Esc
    t[2] = 18;    // 1
    t[3] = 19;    // 2
    t[4] = 20;    // 3
    t[5] = 21;    // 4
    t[6] = 23;    // 5
    t[7] = 22;    // 6
    t[8] = 26;    // 7
    t[9] = 28;    // 8
    t[10] = 25;   // 9
    t[11] = 29;   // 0
    t[12] = 27;   // minus
    t[13] = 24;   // equal
    t[14] = 51;   // backspace
    t[15] = 48;   // tab
    t[16] = 12;   // Q
    t[17] = 13;   // W
    t[18] = 14;   // E
    t[19] = 15;   // R
    t[20] = 17;   // T
    t[21] = 16;   // Y
    t[22] = 32;   // U
    t[23] = 34;   // I
    t[24] = 31;   // O
    t[25] = 35;   // P
    t[26] = 33;   // [
    t[27] = 30;   // ]
    t[28] = 36;   // Return
    t[29] = 55;   // left Ctrl: Command
    t[30] = 0;    // A
    t[31] = 1;    // S
    t[32] = 2;    // D
    t[33] = 3;    // F
    t[34] = 5;    // G
    t[35] = 4;    // H
    t[36] = 38;   // J
    t[37] = 40;   // K
    t[38] = 37;   // L
    t[39] = 41;   // ;
    t[40] = 39;   // '
    t[41] = 50;   // `
    t[42] = 56;   // left Shift
    t[43] = 42;   // backslash
    t[44] = 6;    // Z
    t[45] = 7;    // X
    t[46] = 8;    // C
    t[47] = 9;    // V
    t[48] = 11;   // B
    t[49] = 45;   // N
    t[50] = 46;   // M
    t[51] = 43;   // ,
    t[52] = 47;   // .
    t[53] = 44;   // /
    t[54] = 60;   // right Shift
    t[55] = 67;   // keypad *
    t[56] = 58;   // left Alt: Option
    t[57] = 49;   // space
    t[58] = 57;   // Caps Lock
    t[59] = 122;  // F1
    t[60] = 120;  // F2
    t[61] = 99;   // F3
    t[62] = 118;  // F4
    t[63] = 96;   // F5
    t[64] = 97;   // F6
    t[65] = 98;   // F7
    t[66] = 100;  // F8
    t[67] = 101;  // F9
    t[68] = 109;  // F10
    t[69] = 71;   // Num Lock: keypad Clear
    t[71] = 89;   // keypad 7
    t[72] = 91;   // keypad 8
    t[73] = 92;   // keypad 9
    t[74] = 78;   // keypad -
    t[75] = 86;   // keypad 4
    t[76] = 87;   // keypad 5
    t[77] = 88;   // keypad 6
    t[78] = 69;   // keypad +
    t[79] = 83;   // keypad 1
    t[80] = 84;   // keypad 2
    t[81] = 85;   // keypad 3
    t[82] = 82;   // keypad 0
    t[83] = 65;   // keypad decimal
    t[86] = 10;   // ISO key beside left Shift
    t[87] = 103;  // F11
    t[88] = 111;  // F12
    t[89] = 94;   // RO (JIS underscore)
    t[96] = 76;   // keypad Enter
    t[97] = 54;   // right Ctrl: right Command
    t[98] = 75;   // keypad /
    t[100] = 61;  // right Alt: right Option
    t[102] = 115; // Home
    t[103] = 126; // Up
    t[104] = 116; // Page Up
    t[105] = 123; // Left
    t[106] = 124; // Right
    t[107] = 119; // End
    t[108] = 125; // Down
    t[109] = 121; // Page Down
    t[110] = 114; // Insert: Help
    t[111] = 117; // Delete: forward delete
    t[113] = 74;  // mute
    t[114] = 73;  // volume down
    t[115] = 72;  // volume up
    t[117] = 81;  // keypad =
    t[121] = 95;  // keypad comma (JIS)
    t[124] = 93;  // Yen (JIS)
    t[125] = 59;  // left Super: Control
    t[126] = 62;  // right Super: right Control
    return t;
}
constexpr auto kEvdevToVirtualKey = makeEvdevTable();

void setEntry(unsigned vk, std::uint32_t key, std::uint32_t scan)
{
    Keys::s_VKeyToUIA[vk] = key;
    Keys::s_VKeyToUIAScan[vk] = scan;
    if (key != 0)
        Keys::s_UIAToVKey.emplace(key, vk); // an earlier key keeps its entry
}

} // namespace

bool Keys::init(LayoutTranslator const& translator)
{
    if (s_bInit)
        return true;
    for (auto [vk, key] : kFixedEntries)
        setEntry(vk, key, key);
    for (auto [vk, scan] : kScanEntries)
        s_VKeyToUIAScan[vk] = scan;
    if (translator) {
        for (unsigned vk = 0; vk < 128; ++vk) {
            if (s_VKeyToUIA[vk] != 0)
                continue;
            char16_t const c = translator(vk);
            if (c > 31)
                setEntry(vk, c, s_VKeyToUIAScan[vk]);
        }
    }
    s_bInit = true;
    return true;
}

void Keys::deInit()
{
    for (auto& v : s_VKeyToUIA)
        v = 0;
    for (auto& v : s_VKeyToUIAScan)
        v = 0;
    s_UIAToVKey.clear();
    s_bInit = false;
}

std::uint32_t Keys::macOSToUIA(unsigned vk, std::uint32_t& scan)
{
    if (vk > 255) {
        scan = 0;
        return 0;
    }
    scan = s_VKeyToUIAScan[vk];
    return s_VKeyToUIA[vk];
}

unsigned Keys::uiaToMacOS(std::uint32_t keyCode)
{
    auto it = s_UIAToVKey.find(keyCode);
    return it == s_UIAToVKey.end() ? kVKNone : it->second;
}

std::uint32_t Keys::convertKeyEvent(std::u16string_view chars, unsigned vk, std::uint32_t modifiers,
                                    std::uint32_t& scan, bool& nonText)
{
    std::uint32_t key = 0;
    scan = 0;
    nonText = true;
    if (chars.size() == 1) {
        char16_t const c = chars[0];
        if (c == 8 || c == 127) {
            key = scan = kKeyBackspace;
        } else if (c == 9 || c == 25) {
            key = scan = kKeyTab;
            nonText = false;
        } else if (c == 13) {
            key = scan = kKeyReturn;
            nonText = false;
        } else if (c == 27) {
            key = scan = kKeyEscape;
        } else {
            bool functionKey = false;
            for (auto [fc, code] : kFunctionCharacters) {
                if (fc == c) {
                    key = scan = code;
                    functionKey = true;
                    break;
                }
            }
            if (!functionKey) {
                key = macOSToUIA(vk, scan);
                if (key == 0)
                    key = c <= 127 ? ((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c) : 0;
                if (c > 31 && !(c >= 0xF700 && c <= 0xF8FF))
                    nonText = false;
            }
        }
    }
    return key | modifiers;
}

unsigned Keys::virtualKeyFromEvdev(unsigned evdev) noexcept
{
    if (evdev < kEvdevToVirtualKey.size() && kEvdevToVirtualKey[evdev] != kNone)
        return kEvdevToVirtualKey[evdev];
    return kVKNone + evdev;
}

unsigned Keys::evdevFromVirtualKey(unsigned vk) noexcept
{
    for (unsigned e = 0; e < kEvdevToVirtualKey.size(); ++e)
        if (kEvdevToVirtualKey[e] == vk)
            return e;
    return 0;
}

} // namespace BV::UIA
