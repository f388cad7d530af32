#include "UIA/Keys.h"
#include "UIA/AcceleratorManagerImplMap.h"

#include <gtest/gtest.h>

#include <string>

using namespace BV::UIA;

namespace {

// A German layout for the letter row: Y and Z swapped, umlauts where the US
// layout has ; and '.
char16_t germanLayout(unsigned vk)
{
    switch (vk) {
    case 16:
        return u'Z'; // the key of US Y
    case 6:
        return u'Y'; // the key of US Z
    case 41:
        return u'Ö';
    case 39:
        return u'Ä';
    case 18:
        return u'!'; // never asked: the digit row is fixed
    default:
        if (vk == 0)
            return u'A';
        return 0;
    }
}

struct KeyTables : ::testing::Test
{
    void SetUp() override { Keys::init(germanLayout); }
    void TearDown() override { Keys::deInit(); }

    static std::uint32_t convert(std::u16string chars, unsigned vk, std::uint32_t mods,
                                 std::uint32_t* scanOut = nullptr, bool* nonTextOut = nullptr)
    {
        std::uint32_t scan = 0;
        bool nonText = false;
        std::uint32_t key = Keys::convertKeyEvent(chars, vk, mods, scan, nonText);
        if (scanOut)
            *scanOut = scan;
        if (nonTextOut)
            *nonTextOut = nonText;
        return key;
    }
};

TEST_F(KeyTables, FixedEntriesAndLayoutIndependentScanCodes)
{
    std::uint32_t scan = 0;
    EXPECT_EQ(Keys::macOSToUIA(65, scan), kKeyKeypad | ',');
    EXPECT_EQ(scan, kKeyKeypad | ',');
    EXPECT_EQ(Keys::macOSToUIA(76, scan), kKeyKeypad | kKeyReturn);
    EXPECT_EQ(Keys::macOSToUIA(122, scan), kKeyF1);
    EXPECT_EQ(Keys::macOSToUIA(111, scan), kKeyF12);
    // The digit row gives '0'...'9' whatever the layout says.
    EXPECT_EQ(Keys::macOSToUIA(18, scan), std::uint32_t('1'));
    EXPECT_EQ(Keys::macOSToUIA(29, scan), std::uint32_t('0'));
    // Layout characters for the key code, the US character for the scan code.
    EXPECT_EQ(Keys::macOSToUIA(16, scan), std::uint32_t(u'Z'));
    EXPECT_EQ(scan, std::uint32_t('Y'));
    EXPECT_EQ(Keys::macOSToUIA(41, scan), std::uint32_t(u'Ö'));
    EXPECT_EQ(scan, std::uint32_t(';'));
    // No layout character: no key code, the scan code stays.
    EXPECT_EQ(Keys::macOSToUIA(1, scan), 0u);
    EXPECT_EQ(scan, std::uint32_t('S'));
    // The grave key has no scan entry; numbers above 255 are never looked up.
    EXPECT_EQ(Keys::macOSToUIA(50, scan), 0u);
    EXPECT_EQ(scan, 0u);
    EXPECT_EQ(Keys::macOSToUIA(kVKNone + 30, scan), 0u);
    EXPECT_EQ(Keys::uiaToMacOS('Z'), 16u);
    EXPECT_EQ(Keys::uiaToMacOS(kKeyKeypad | '9'), 92u);
}

TEST_F(KeyTables, KeyConversion)
{
    struct Case
    {
        std::u16string chars;
        unsigned vk;
        std::uint32_t mods;
        std::uint32_t key, scan;
        bool nonText;
    };
    Case const cases[] = {
        {u"\x19", 48, kModifierShift, kKeyTab | kModifierShift, kKeyTab, false}, // Shift+Tab
        {u"\t", 48, 0, kKeyTab, kKeyTab, false},
        {u"\x7f", 51, 0, kKeyBackspace, kKeyBackspace, true},
        {u"\r", 36, kModifierCommand, kKeyReturn | kModifierCommand, kKeyReturn, false},
        {u"\x1b", 53, 0, kKeyEscape, kKeyEscape, true},
        {u"\xF708", 96, kModifierCommand, kKeyF5 | kModifierCommand, kKeyF5, true},
        {u"\xF702", 123, kModifierAlt, kKeyLeft | kModifierAlt, kKeyLeft, true},
        {u"\xF728", 117, 0, kKeyDelete, kKeyDelete, true},
        {u"a", 0, kModifierCommand, 'A' | kModifierCommand, 'A', false},
        {u"z", 16, 0, u'Z', 'Y', false},                          // German Z on the US Y key
        {u"s", 1, 0, 'S', 'S', false},                            // no layout character: from the text
        {u"\u00e9", 1, 0, 0, 'S', false},                         // a non-ASCII text without table entry
        {u"1", 83, 0, kKeyKeypad | '1', kKeyKeypad | '1', false}, // the table wins
        {u",", 65, 0, kKeyKeypad | ',', kKeyKeypad | ',', false}, // keypad decimal
        {u"\x03", 76, 0, kKeyKeypad | kKeyReturn, kKeyKeypad | kKeyReturn, true}, // keypad Enter
        {u"\xF710", kVKNone + 183, 0, 0, 0, true}, // F13: a function character outside the table
        {u"", 0, kModifierShift, kModifierShift, 0, true},
        {u"ab", 0, 0, 0, 0, true},
    };
    for (Case const& c : cases) {
        std::uint32_t scan = 0;
        bool nonText = false;
        EXPECT_EQ(convert(c.chars, c.vk, c.mods, &scan, &nonText), c.key)
            << int(c.chars.empty() ? 0 : c.chars[0]);
        EXPECT_EQ(scan, c.scan) << int(c.chars.empty() ? 0 : c.chars[0]);
        EXPECT_EQ(nonText, c.nonText) << int(c.chars.empty() ? 0 : c.chars[0]);
    }
}

TEST(Keys, WithoutLayoutDataOnlyTheFixedEntriesExist)
{
    Keys::init();
    std::uint32_t scan = 0;
    EXPECT_EQ(Keys::macOSToUIA(0, scan), 0u);
    EXPECT_EQ(scan, std::uint32_t('A'));
    EXPECT_EQ(Keys::macOSToUIA(53, scan), kKeyEscape);
    Keys::deInit();
    EXPECT_EQ(Keys::macOSToUIA(53, scan), 0u);
}

TEST(Keys, EvdevCodesMapToVirtualKeys)
{
    struct Case
    {
        unsigned evdev, vk;
    };
    for (Case c : {Case{30, 0}, {44, 6},  {21, 16}, {1, 53},  {59, 122}, {88, 111}, {105, 123}, {103, 126},
                   {28, 36},    {96, 76}, {83, 65}, {82, 82}, {72, 91},  {14, 51},  {111, 117}, {29, 55},
                   {125, 59},   {56, 58}, {42, 56}, {58, 57}, {2, 18},   {11, 29}}) {
        EXPECT_EQ(Keys::virtualKeyFromEvdev(c.evdev), c.vk) << c.evdev;
        EXPECT_EQ(Keys::evdevFromVirtualKey(c.vk), c.evdev) << c.vk;
    }
    EXPECT_GT(Keys::virtualKeyFromEvdev(183), 255u); // F13
    EXPECT_GT(Keys::virtualKeyFromEvdev(70), 255u);  // Scroll Lock
    EXPECT_GT(Keys::virtualKeyFromEvdev(100000), 255u);
}

TEST(Accelerators, ExactKeyFirstThenWithoutKeypadBits)
{
    AcceleratorManagerImplMap map;
    map.add(kModifierCommand | 'S', 100);
    map.add(kModifierCommand | kKeyKeypad | '1', 200);
    map.add(kModifierCommand | '1', 201);
    map.add(kModifierCommand | 'S', 101); // overwrites
    EXPECT_EQ(map.getCommand(kModifierCommand | 'S'), 101);
    EXPECT_EQ(map.getCommand(kModifierCommand | kKeyKeypad | '1'), 200);
    EXPECT_EQ(map.getCommand(kModifierCommand | kKeyKeypad | '2'), 0);
    map.add(kModifierCommand | '2', 202);
    EXPECT_EQ(map.getCommand(kModifierCommand | kKeyKeypad | '2'), 202); // keypad 2 falls back to 2
    EXPECT_EQ(map.getCommand(kModifierCommand | kModifierShift | 'S'), 0);
    EXPECT_EQ(map.getCommand('S'), 0);
    map.removeAll();
    EXPECT_EQ(map.getCommand(kModifierCommand | '2'), 0);
}

} // namespace
