// String cropping. Most cases measure every code point as 10 pixels, so that
// widths read as character counts; the marker "..." is 30 pixels wide.

#include "UIA/StringCropper.h"
#include "UIA/Font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace BV::UIA {
namespace {

using GP::StringCropper;

// Code points of the first line.
std::vector<int> charStarts(char const* s)
{
    // Collects the byte offset of each code point on the first line. Every byte that is not a
    // UTF-8 continuation byte (10xxxxxx) starts one, and scanning stops at a newline or the
    // terminator.
    std::vector<int> starts;
    for (int i = 0; s[i] && s[i] != '\n'; ++i) {
        if ((std::uint8_t(s[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    return starts;
}

int measure(char const* s)
{
    // Ten pixels per code point, so a two-byte character counts once: "abc" measures 30.
    return 10 * int(charStarts(s).size());
}

int charPos(char const* s, int x)
{
    const std::vector<int> starts = charStarts(s);
    // Code point number x / 10, with negative x taken as 0. For a string whose first character is
    // two bytes, x = 15 picks code point 1 at byte 2.
    const std::size_t n = std::size_t(std::max(x, 0) / 10);
    // Past the last code point, the byte length of the first line is returned, so a large x means
    // the whole line.
    if (n >= starts.size()) {
        int end = 0;
        while (s[end] && s[end] != '\n') {
            ++end;
        }
        return end;
    }
    return starts[n];
}

std::string crop(StringCropper::eCropMode mode, std::string const& text, int width,
                 StringCropper const* with = nullptr)
{
    StringCropper cropper(mode, "...");
    // When with is given, mode is not used; otherwise a fresh cropper with the "..." marker is
    // used.
    return (with ? *with : cropper).cropString(text, width, measure, charPos);
}

TEST(StringCropper, Modes)
{
    struct Case
    {
        StringCropper::eCropMode mode;
        std::string text;
        int width;
        std::string expected;
    };
    // For append, 55 minus the 30 of the marker leaves 25, room for two letters, hence "ab...". At
    // 20 the marker itself does not fit, so the text is cut bare to two letters. An unknown value
    // such as 42 leaves the text alone. In the two-byte case, 60 leaves 30 for three whole code
    // points. For paths, "/.../doc/file.txt" is 17 characters and fits 200, while adding "share/"
    // would need 230. At 100 even "/.../file.txt" (130) is too wide, so the text is cut from the
    // front.
    const Case cases[] = {
        {StringCropper::kCropNone, "abcdefgh", 20, "abcdefgh"},
        {StringCropper::eCropMode(42), "abcdefgh", 20, "abcdefgh"},
        {StringCropper::kCropAppend, "", 20, ""},
        {StringCropper::kCropAppend, "abcdefgh", 80, "abcdefgh"}, // fits
        {StringCropper::kCropAppend, "abcdefgh", 55, "ab..."},
        {StringCropper::kCropAppend, "abcdefgh", 20, "ab"}, // marker wider than the room
        {StringCropper::kCropAppend,
         "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"
         "xyz",
         60, "\xC3\xA4\xC3\xB6\xC3\xBC..."},
        {StringCropper::kCropPrepend, "abcdefgh", 55, "...gh"},
        {StringCropper::kCropPrepend, "abcdefgh", 20, "gh"},
        {StringCropper::kCropPath, "/usr/local/share/doc/file.txt", 200, "/.../doc/file.txt"},
        {StringCropper::kCropPath, "/usr/local/share/doc/file.txt", 130, "/.../file.txt"},
        {StringCropper::kCropPath, "/usr/local/share/doc/", 150, "/.../share/doc/"},
        {StringCropper::kCropPath, "abcdefghijkl", 50, "...kl"}, // no '/': as prepend
        {StringCropper::kCropPath, "/usr/local/share/doc/file.txt", 100, "...ile.txt"},
        {StringCropper::kCropShrink, "hello world", 100, "helloworld"}, // the space goes first
        {StringCropper::kCropShrink, "Great Settings", 80, "GrtStngs"},
        {StringCropper::kCropShrink, "receive your queue", 90, "recveyrq"},
        {StringCropper::kCropShrink, "receive your queue", 60, "rcvyrq"},
        {StringCropper::kCropShrink, "Great Settings", 0, ""},
        {StringCropper::kCropShrink, "Great Settings", 35, "Grt"},
        {StringCropper::kCropShrinkWords, "hello big world", 80, "HlBgWrld"},
        {StringCropper::kCropShrinkWords, "input channel 12 level", 110, "InpChn12Lvl"},
        {StringCropper::kCropShrinkWords, "input channel 12 level", 80, "InCh12Lv"},
        {StringCropper::kCropShrinkWords, "input channel 12 level", 30, "InC"},
        {StringCropper::kCropMiddle, "abcdefghij", 70, "ab...ij"},
        {StringCropper::kCropMiddle, "abcdefghij", 20, "ab"},
        {StringCropper::kCropMiddleBalanced, "abcdefghijkl", 70, "a..ijkl"},
        {StringCropper::kCropMiddleBalanced, "abcd efghijkl", 100, "abc...ijkl"},
    };
    for (auto const& c : cases) {
        // The mode is streamed as an integer, so a failing row can be identified.
        EXPECT_EQ(crop(c.mode, c.text, c.width), c.expected) << c.mode << " " << c.text << " " << c.width;
    }
}

TEST(StringCropper, AbbreviationTable)
{
    StringCropper cropper(StringCropper::kCropAbbreviate, "...");
    // Keys match regardless of case: "SETTINGS" below takes the "Settings" entry.
    cropper.addAbbreviation("Settings", "Stg");
    cropper.addAbbreviation("Audio", "Aud");
    cropper.addAbbreviation("Set", "S");
    // "Settings" comes first even though "Audio" sorts before it alphabetically.
    EXPECT_EQ(cropper.getAbbreviations().begin()->first, "Settings"); // longer keys first
    // At 90, nine characters, abbreviating one word is enough. At 70 both words are abbreviated,
    // and at 60 the text is shrunk further to six characters.
    EXPECT_EQ(crop(StringCropper::kCropAbbreviate, "Audio SETTINGS", 90, &cropper), "Audio Stg");
    EXPECT_EQ(crop(StringCropper::kCropAbbreviate, "Audio SETTINGS", 70, &cropper), "Aud Stg");
    EXPECT_EQ(crop(StringCropper::kCropAbbreviate, "Audio settings ok", 60, &cropper), "AdStOk");
}

TEST(StringCropper, SymbolicFolders)
{
    // The third argument 1 overwrites any inherited value; these values stay set for the rest of
    // the process.
    setenv("HOME", "/home/tester", 1);
    setenv("XDG_DOCUMENTS_DIR", "/home/tester/Documents", 1);
    setenv("XDG_MUSIC_DIR", "/home/tester/Music", 1);
    // Despite the trailing slash, this entry still matches "/home/tester/Pictures" below.
    setenv("XDG_PICTURES_DIR", "/home/tester/Pictures/", 1);
    // A path that fits stays as it is; one that does not is shown with its
    // known folder replaced, and cropped when even that is too wide.
    EXPECT_EQ(crop(StringCropper::kCropPathSymbolic, "/home/tester/Music/song.mp3", 270),
              "/home/tester/Music/song.mp3");
    // The path is 27 characters, so 270 fits and 260 does not; "[Music]/song.mp3" is 16.
    EXPECT_EQ(crop(StringCropper::kCropPathSymbolic, "/home/tester/Music/song.mp3", 260), "[Music]/song.mp3");
    EXPECT_EQ(crop(StringCropper::kCropPathSymbolic, "/home/tester/Pictures", 150), "[Pictures]");
    // Only whole folder names match: "Musical" does not take the Music entry, and the /home/tester
    // prefix becomes [tester] instead.
    EXPECT_EQ(crop(StringCropper::kCropPathSymbolic, "/home/tester/Musical/x", 200), "[tester]/Musical/x");
    EXPECT_EQ(crop(StringCropper::kCropPathSymbolic, "/usr/share/doc/a/b/c.txt", 230),
              "[share]/doc/a/b/c.txt");
    // At 170 the symbolic form, 21 characters, is still too wide, so its middle folders are
    // cropped, giving 17.
    EXPECT_EQ(crop(StringCropper::kCropPathSymbolic, "/usr/share/doc/a/b/c.txt", 170), "[share]/.../c.txt");
    // No known folder matches, so plain path cropping applies.
    EXPECT_EQ(crop(StringCropper::kCropPathSymbolic, "/opt/some/where/x", 130), "/.../where/x");
}

TEST(StringCropper, MalformedTextRaisesWhenSteppingBack)
{
    // A position function that overshoots makes the append mode step back over
    // the stray continuation bytes.
    StringCropper cropper(StringCropper::kCropAppend, "...");
    // Measures bytes, not code points, so continuation bytes count as width.
    auto bytes = [](char const* s) { return 10 * int(std::strlen(s)); };
    // Ignores x and returns the full length, so the cropper has to step back from the end itself.
    auto overshoot = [](char const* s, int) { return int(std::strlen(s)); };
    // Six continuation bytes follow "ab", and stepping back over them is expected to throw
    // std::out_of_range.
    EXPECT_THROW(cropper.cropString("ab\x80\x80\x80\x80\x80\x80", 40, bytes, overshoot), std::out_of_range);
    // Three three-byte sequences make 11 bytes, 110 pixels; stepping back leaves "ab" before the
    // marker, 50 pixels.
    EXPECT_EQ(cropper.cropString("ab\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 50, bytes, overshoot), "ab...");
}

TEST(StringCropper, WithAFont)
{
    Font font({"", 1, 12, 0, nullptr});
    UIA::StringCropper cropper(GP::StringCropper::kCropAppend, "...");
    const std::string label = "A label that is far too long";
    // This overload measures with the given font instead of caller-supplied functions.
    const std::string cropped = cropper.cropString(label, font, 60);
    EXPECT_LE(font.getStringWidth(cropped.c_str()), 60);
    EXPECT_EQ(cropped.substr(cropped.size() - 3), "...");
    // The text before the marker must be an exact prefix of the label.
    EXPECT_EQ(label.compare(0, cropped.size() - 3, cropped, 0, cropped.size() - 3), 0);
    // One more character would not fit.
    const std::string longer = label.substr(0, cropped.size() - 2) + "...";
    EXPECT_GT(font.getStringWidth(longer.c_str()), 60);
    // Text that fits is returned unchanged.
    EXPECT_EQ(cropper.cropString("short", font, 60), "short");
}

} // namespace
} // namespace BV::UIA
