#include "bv/string.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using bv::string::utf8_iterator;

TEST(Utf8Iterator, DecodesCodePointsWithTheirLengths)
{
    utf8_iterator it("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    std::vector<std::pair<char32_t, std::size_t>> seen;
    while (it.import_next_codepoint())
        seen.emplace_back(it.value(), it.consumed());
    std::vector<std::pair<char32_t, std::size_t>> const expected{
        {U'a', 1}, {0xE9, 2}, {0x20AC, 3}, {0x1F600, 4}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(it.value(), 0u);
    EXPECT_EQ(it.consumed(), 0u);
}

TEST(Utf8Iterator, NullAndEmptyTextsAreAtTheEnd)
{
    utf8_iterator a(nullptr);
    EXPECT_FALSE(a.import_next_nfc_codepoint());
    EXPECT_EQ(a.value(), 0u);
    utf8_iterator b("");
    EXPECT_FALSE(b.import_next_codepoint());
    EXPECT_FALSE(b.import_next_nfd_codepoint());
}

TEST(Utf8Iterator, MalformedBytesReadAsReplacementCharacter)
{
    utf8_iterator it("\xC3(x\xE2\x82");
    std::vector<char32_t> seen;
    while (it.import_next_codepoint())
        seen.push_back(it.value());
    std::vector<char32_t> const expected{0xFFFD, U'(', U'x', 0xFFFD, 0xFFFD};
    EXPECT_EQ(seen, expected);
}

TEST(Utf8Iterator, NfcComposesBaseAndCombiningMarks)
{
    utf8_iterator it("e\xCC\x81x");
    ASSERT_TRUE(it.import_next_nfc_codepoint());
    EXPECT_EQ(it.value(), 0xE9u);
    EXPECT_EQ(it.consumed(), 3u);
    EXPECT_EQ(it.group()[1], 0u);
    ASSERT_TRUE(it.import_next_nfc_codepoint());
    EXPECT_EQ(it.value(), U'x');
    EXPECT_FALSE(it.import_next_nfc_codepoint());
}

TEST(Utf8Iterator, NfcTakesAtMostThreeMarks)
{
    // a + grave + acute + circumflex + tilde: the fourth mark is its own step.
    utf8_iterator it("a\xCC\x80\xCC\x81\xCC\x82\xCC\x83");
    ASSERT_TRUE(it.import_next_nfc_codepoint());
    EXPECT_EQ(it.value(), 0xE0u); // a with grave
    EXPECT_EQ(it.consumed(), 7u);
    ASSERT_TRUE(it.import_next_nfc_codepoint());
    EXPECT_EQ(it.value(), 0x303u);
}

TEST(Utf8Iterator, NfcTreatsEquivalentSpellingsAlike)
{
    // e with dot below and acute, spelled three canonically equivalent ways:
    // marks in either order, or a precomposed e-acute with the dot below.
    for (char const* text : {"e\xCC\xA3\xCC\x81", "e\xCC\x81\xCC\xA3", "\xC3\xA9\xCC\xA3"}) {
        utf8_iterator it(text);
        ASSERT_TRUE(it.import_next_nfc_codepoint());
        EXPECT_EQ(it.value(), 0x1EB9u) << text; // e with dot below; the acute has no composite
        EXPECT_EQ(it.consumed(), std::char_traits<char>::length(text));
        EXPECT_FALSE(it.import_next_nfc_codepoint());
    }
    // A malformed byte before a mark reads as U+FFFD, group consumed.
    utf8_iterator bad("\xFF\xCC\x81");
    ASSERT_TRUE(bad.import_next_nfc_codepoint());
    EXPECT_EQ(bad.value(), 0xFFFDu);
    EXPECT_EQ(bad.consumed(), 3u);
}

TEST(Utf8Iterator, NfdDecomposesPrecomposedCharacters)
{
    utf8_iterator it("\xC3\xA9z"); // e-acute
    ASSERT_TRUE(it.import_next_nfd_codepoint());
    EXPECT_EQ(it.group()[0], U'e');
    EXPECT_EQ(it.group()[1], 0x301u);
    EXPECT_EQ(it.group()[2], 0u);
    EXPECT_EQ(it.consumed(), 2u);
    ASSERT_TRUE(it.import_next_nfd_codepoint());
    EXPECT_EQ(it.value(), U'z');
    EXPECT_EQ(it.group()[1], 0u);
}

} // namespace
