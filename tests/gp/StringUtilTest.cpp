/*
 * Tests for text helpers: CharSequence views, positional and brace formatting, UTF conversions
 * that drop invalid units, case-insensitive search by code point, URI decoding, and the DebugTrace
 * group filter and line printer. CapturedTrace sends DebugTrace output to a temporary file for as
 * long as it lives. Its destructor restores the output, the default mode and an empty group
 * filter, so mode and group changes made in one test do not reach the next. text() has to be read
 * while the object is still alive.
 */
#include "GP/CharSequence.h"
#include "GP/DebugTrace.h"
#include "GP/Format.h"
#include "GP/StringUtil.h"

#include <boost/format.hpp>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace BV::GP;

// Captures debug output in a temporary file.
class CapturedTrace
{
public:
    // tmpfile gives an unnamed file that is deleted when it is closed.
    CapturedTrace() : m_file(std::tmpfile()) { DebugTrace::setOutput(m_file); }
    ~CapturedTrace()
    {
        // The output is detached before the file is closed, so DebugTrace never writes to a closed
        // stream.
        DebugTrace::setOutput(nullptr);
        std::fclose(m_file);
        DebugTrace::setMode(DebugTrace::eModeDefault);
        DebugTrace::clearGroupFilter();
    }
    std::string text()
    {
        std::string s;
        // Rewinds because writing left the position at the end of the file.
        std::rewind(m_file);
        for (int c; (c = std::fgetc(m_file)) != EOF;)
            s.push_back(static_cast<char>(c));
        return s;
    }

private:
    std::FILE* m_file;
};

TEST(CharSequence, ViewsWithoutOwning)
{
    std::string const s = "hello";
    CharSequence<char> cs(s);
    // The view points into the string's own buffer.
    EXPECT_EQ(cs.data(), s.c_str());
    EXPECT_EQ(cs.size(), 5u);
    // The length 2 limits the view to "ab", although the text goes on.
    EXPECT_EQ(CharSequence<char>("abc", 2).str(), "ab");
    EXPECT_TRUE(CharSequence<char>(static_cast<char const*>(nullptr)).empty());
    EXPECT_TRUE(cs == "hello");
}

TEST(Format, PositionalAndPrintfStyle)
{
    // %N% picks arguments by 1-based position, so %2% is 7.
    EXPECT_EQ(DETAIL::BasicFormat("%2% before %1%", "a", 7), "7 before a");
    EXPECT_EQ(DETAIL::BasicFormat("%d.%d.%d", 1, 2, 30), "1.2.30");
    EXPECT_EQ(DETAIL::BasicFormat("%1%", CharSequence<char>("seq")), "seq");
    boost::format prepared("[%1%|%2%]");
    // FormatApply fills an already prepared boost::format with the arguments.
    EXPECT_EQ(DETAIL::FormatApply<char>::apply(prepared, "x", 2.5), "[x|2.5]");
}

TEST(Format, MalformedFormatsThrow)
{
    EXPECT_THROW(DETAIL::BasicFormat("%1% %2%", 1), boost::io::too_few_args);
    EXPECT_THROW(DETAIL::BasicFormat("%1%", 1, 2), boost::io::too_many_args);
    EXPECT_THROW(DETAIL::BasicFormat("%", 1), boost::io::bad_format_string);
    // formatBraces counts positions from 0, unlike BasicFormat's 1-based %N%.
    EXPECT_EQ(formatBraces("{1}-{0}", "a", 3), "3-a");
    EXPECT_THROW(formatBraces("{0", 1), fmt::format_error);
    EXPECT_THROW(formatBraces("{3}", 1), fmt::format_error);
}

TEST(StringUtil, Utf16ConversionsSkipInvalidUnits)
{
    // U+1F600 lies outside the Basic Multilingual Plane: a surrogate pair in UTF-16 and four bytes
    // in UTF-8.
    std::u16string const valid = u"gr\u00FC\u00DFe \U0001F600";
    EXPECT_EQ(StringUtil::fromUTF(valid.data(), valid.size()), "gr\xC3\xBC\xC3\x9F"
                                                               "e \xF0\x9F\x98\x80");
    // 0xD800 is a high surrogate with no low surrogate after it, so it is dropped.
    std::u16string const lone = {u'a', char16_t(0xD800), u'b'};
    EXPECT_EQ(StringUtil::fromUTF_filter(lone), "ab");
    // 0xFF is never valid in UTF-8, and the final 0xC3 lacks its continuation byte, so both are
    // dropped.
    EXPECT_EQ(StringUtil::fromUTF_filter(std::string("a\xFF"
                                                     "b\xC3")),
              "ab");
    EXPECT_EQ(StringUtil::fromUTF_filter(std::string("\xC3(\xED\xA0\x80z")), "(z"); // a surrogate in UTF-8
    // 0xE9 on its own is not valid UTF-8, so only the é encoded as C3 A9 and the 't' survive.
    EXPECT_EQ(utf_to_utf_chseqref("\xC3\xA9"
                                  "t\xE9")
                  .str(),
              u"\u00E9t");
    EXPECT_EQ(StringUtil::toUTF32("\xE2\x82\xAC!"), U"\u20AC!");
    EXPECT_EQ(StringUtil::fromUTF32(U"\u20AC!"), "\xE2\x82\xAC!");
}

TEST(StringUtil, FromAsciiRejectsHighBytes)
{
    EXPECT_EQ(StringUtil::fromAscii("plain"), "plain");
    // Any byte of 0x80 or above empties the whole result instead of being dropped.
    EXPECT_EQ(StringUtil::fromAscii("caf\xC3\xA9"), "");
    EXPECT_EQ(StringUtil::fromAscii(std::string("a\0b", 3)), "");
}

TEST(StringUtil, FindNoCaseComparesCodePoints)
{
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("hello world", "WORLD"), 6u);
    // Ü (C3 9C) matches ü by upper-casing code points. Starting at byte 1 skips the first match,
    // so the result is byte offset 6, since "über " takes 6 bytes.
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("\xC3\xBC"
                                                   "ber \xC3\xBC"
                                                   "ber",
                                                   "\xC3\x9C"
                                                   "BER",
                                                   1),
              6u);
    // Case mapping is one code point to one, so ß never matches "SS".
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("stra\xC3\x9F"
                                                   "e",
                                                   "SS"),
              StringUtil::npos);
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("abc", ""), StringUtil::npos);
    // Starting at the haystack's length leaves nothing to search.
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("abc", "c", 3), StringUtil::npos);
    EXPECT_EQ(StringUtil::findPosOfSubStringNoCase("abc", "abcd"), StringUtil::npos);
    EXPECT_EQ(DETAIL::toUpperCodePoint(U'\u00E9'), U'\u00C9');
}

TEST(DecodeURI, DecodesPercentAndPlus)
{
    // '+' becomes a space, and a percent escape decodes with lower-case hex digits too.
    EXPECT_EQ(util::decodeURI("a%20b+c%2fd%C3%A9"), "a b c/d\xC3\xA9");
    EXPECT_EQ(util::decodeURI(""), "");
}

TEST(DecodeURI, BadEscapesGiveEmptyAndWarn)
{
    CapturedTrace trace;
    // Listed mode prints only the groups that were added, so decodeURI's warnings reach the
    // captured file.
    DebugTrace::setMode(DebugTrace::eModeListed);
    DebugTrace::addGroup("decodeURI");
    // A '%' followed by fewer than two hex digits, or by non-hex characters, gives an empty result
    // and one warning line that names the input.
    EXPECT_EQ(util::decodeURI("abc%"), "");
    EXPECT_EQ(util::decodeURI("abc%2"), "");
    EXPECT_EQ(util::decodeURI("%zz"), "");
    EXPECT_EQ(trace.text(), "decodeURI: Warning: could not decode URI abc%\n"
                            "decodeURI: Warning: could not decode URI abc%2\n"
                            "decodeURI: Warning: could not decode URI %zz\n");
}

struct GroupCase
{
    std::uint32_t mode;
    char const* group;
    bool enabled;
};

TEST(DebugTrace, GroupFilterModes)
{
    CapturedTrace trace;
    DebugTrace::addGroup("net");
    DebugTrace::addGroup("ui.paint");
    // Mode 0 enables only a null, empty or '+' group. Mode 1 enables an added group and its dotted
    // subgroups ("net.usb"), but not a longer name ("network") or a parent ("ui"). Mode 2 enables
    // everything except a '-' group that is neither added nor below an added group.
    GroupCase const cases[] = {
        {0, nullptr, true},     {0, "", true},           {0, "+always", true}, {0, "net", false},
        {1, "+always", true},   {1, "net", true},        {1, "net.usb", true}, {1, "network", false},
        {1, "ui", false},       {1, "ui.paint.x", true}, {1, "-net", true},    {1, "disk", false},
        {2, "+always", true},   {2, "disk", true},       {2, "-disk", false},  {2, "-net.verbose", true},
        {2, "-network", false},
    };
    for (auto const& c : cases) {
        DebugTrace::setMode(c.mode);
        EXPECT_EQ(DebugTrace::isGroupEnabled(c.group), c.enabled)
            << "mode " << c.mode << " group " << (c.group ? c.group : "(null)");
    }
}

TEST(DebugTrace, PrintLineFormatsAndStripsMarkers)
{
    CapturedTrace trace;
    DebugTrace::setMode(DebugTrace::eModeAllButExcluded);
    // The '+' marker is stripped from the printed prefix, and a null group prints the text with no
    // prefix.
    EXPECT_TRUE(DebugTrace::printLine("+boot", "starting"));
    EXPECT_TRUE(DebugTrace::printLine(nullptr, "plain"));
    EXPECT_TRUE(DebugTrace::printLine("io", "read"));
    // A '-' group that was never added is excluded here, so printLine prints nothing and returns
    // false.
    EXPECT_FALSE(DebugTrace::printLine("-verbose", "hidden"));
    EXPECT_TRUE(DebugTrace::print("fmt", "{} + {}", 1, 2));
    // A view into longer text prints its own characters only.
    EXPECT_TRUE(DebugTrace::printLine("io", CharSequence<char>("written twice", 7)));
    EXPECT_TRUE(DebugTrace::printLine(nullptr, CharSequence<char>("abc", 1)));
    EXPECT_EQ(trace.text(), "boot: starting\nplain\nio: read\nfmt: 1 + 2\nio: written\na\n");
}

} // namespace
