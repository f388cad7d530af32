/*
 * Shortens text to fit a pixel width by one of several modes: cut at the end or start behind a
 * marker, drop middle path components, squeeze letters out, abbreviate, or cut in the middle.
 * cropString returns text that already fits unchanged and otherwise hands it to the Cropper method
 * for the mode. All measuring goes through two callbacks, one giving a string's width and one the
 * byte offset reached at a pixel x. The UIA overload binds both to a Font.
 */
#include "UIA/StringCropper.h"

#include "GP/GetTextDomain.h"
#include "GP/StringUtil.h"
#include "UIA/Font.h"
#include "bv/string.h"

#include <boost/tokenizer.hpp>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace BV::GP {

namespace {

using tMeasure = StringCropper::tMeasure;
using tCharPos = StringCropper::tCharPos;

// The byte length of the code point at text[pos] (1 for a malformed byte).
std::size_t charLength(std::string const& text, std::size_t pos)
{
    char32_t ignored;
    return bv::string::decode_utf8(text.data() + pos, text.size() - pos, ignored);
}

// The start of the code point that ends at pos (pos > 0).
std::size_t previousCharStart(std::string const& text, std::size_t pos)
{
    // Steps back over at most three continuation bytes: for a two-byte character ending at pos 2,
    // start goes from 1 to 0.
    std::size_t start = pos - 1;
    while (start > 0 && pos - start < 4 && (std::uint8_t(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    char32_t cp;
    // Those bytes must decode as exactly one code point, otherwise out_of_range is thrown, and
    // append does not catch it.
    const std::size_t n = bv::string::decode_utf8(text.data() + start, pos - start, cp);
    if (n != pos - start || (cp == 0xFFFD && n == 1)) { // a malformed byte decodes as U+FFFD of length 1
        throw std::out_of_range("Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
    }
    return start;
}

// The text as code points (each as its bytes).
std::vector<std::string> splitChars(std::string const& text)
{
    std::vector<std::string> chars;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t n = charLength(text, pos);
        chars.push_back(text.substr(pos, n));
        pos += n;
    }
    return chars;
}

std::string joinChars(std::vector<std::string> const& chars, std::size_t from, std::size_t to)
{
    std::string s;
    for (std::size_t i = from; i < to; ++i) {
        s += chars[i];
    }
    return s;
}

std::size_t boundary(std::string const& text, tCharPos const& charPos, int x)
{
    // charPos may answer beyond either end of the text; clamping keeps the result a valid substr
    // offset.
    const int pos = charPos(text.c_str(), x);
    return std::size_t(std::clamp<int>(pos, 0, int(text.size())));
}

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void collapseRuns(std::string& s)
{
    s.erase(std::unique(s.begin(), s.end()), s.end());
}

// Removes every c except one at index 0.
void removeExceptFirst(std::string& s, char c)
{
    if (!s.empty()) {
        // Index 0 is kept whatever it holds: "eeye" without 'e' gives "ey".
        s.erase(std::remove(s.begin() + 1, s.end(), c), s.end());
    }
}

// Holds references to the caller's marker and callbacks, so it lives only within one cropString
// call; fits measures against m_width unless given a width.
class Cropper
{
public:
    Cropper(std::string const& marker, int width, tMeasure const& measure, tCharPos const& charPos)
        : m_marker(marker), m_width(width), m_measure(measure), m_charPos(charPos)
    {}

    bool fits(std::string const& s, int width) const { return m_measure(s.c_str()) <= width; }
    bool fits(std::string const& s) const { return fits(s, m_width); }
    int measure(std::string const& s) const { return m_measure(s.c_str()); }

    std::string append(std::string const& text) const
    {
        // A marker wider than the width is left out, and the text is just cut at the width.
        const int mw = measure(m_marker);
        if (m_width < mw) {
            return text.substr(0, boundary(text, m_charPos, m_width));
        }
        // The charPos guess for width minus marker width is corrected by measuring. Code points
        // are dropped while prefix plus marker overflows, or added one by one while it still fits.
        std::string p = text.substr(0, boundary(text, m_charPos, m_width - mw));
        if (!fits(p + m_marker)) {
            while (!p.empty() && !fits(p + m_marker)) {
                p.erase(previousCharStart(p, p.size()));
            }
        } else {
            while (p.size() < text.size()) {
                std::string longer = p + text.substr(p.size(), charLength(text, p.size()));
                if (!fits(longer + m_marker)) {
                    break;
                }
                p = std::move(longer);
            }
        }
        return p + m_marker;
    }

    std::string prepend(std::string const& text) const
    {
        const int tw = measure(text);
        const int mw = measure(m_marker);
        // c is the room kept for the marker; 0 means the marker is left off and the suffix is
        // returned unchecked.
        const int c = m_width < mw ? 0 : mw;
        // First guess x = tw - width - c, e.g. 300 - 200 - 20 = 80; leading code points are then
        // dropped until marker plus suffix fits.
        std::string suffix = text.substr(boundary(text, m_charPos, std::max(0, tw - m_width - c)));
        if (c == 0) {
            return suffix;
        }
        while (!suffix.empty() && !fits(m_marker + suffix)) {
            suffix.erase(0, charLength(suffix, 0));
        }
        return m_marker + suffix;
    }

    std::string path(std::string const& s) const
    {
        if (fits(s)) {
            return s;
        }
        if (measure(m_marker) > m_width) {
            return prepend(s);
        }
        std::size_t first = s.find('/');
        std::size_t last = s.rfind('/');
        // A trailing slash is skipped: for "/a/b/" last moves from 4 to 2, keeping "b/" as the
        // final component.
        if (last != std::string::npos && last + 1 == s.size()) {
            last = last == 0 ? std::string::npos : s.rfind('/', last - 1);
        }
        // Fewer than two usable slashes leave no middle to drop.
        if (first == std::string::npos || last == std::string::npos || first >= last) {
            return prepend(s);
        }
        // For "/usr/local/lib/x" with f 0 and l 14 this gives "/", the marker and "/x".
        auto build = [&](std::size_t f, std::size_t l) {
            return s.substr(0, f + 1) + m_marker + s.substr(l);
        };
        std::string candidate = build(first, last);
        if (!fits(candidate)) {
            return prepend(s);
        }
        // Widen while there is room, alternately one component more at the end
        // and at the start.
        for (bool atEnd = true; measure(candidate) < m_width - 10; atEnd = !atEnd) {
            // Widening continues only while the candidate is more than 10 narrower than the width.
            // A side that cannot widen, or a widened form that does not fit, ends the loop for
            // both sides.
            std::size_t f = first;
            std::size_t l = last;
            if (atEnd) {
                l = s.rfind('/', last - 1);
                if (l == std::string::npos || l <= first) {
                    break;
                }
            } else {
                f = s.find('/', first + 1);
                if (f == std::string::npos || f >= last) {
                    break;
                }
            }
            std::string widened = build(f, l);
            if (!fits(widened)) {
                break;
            }
            candidate = std::move(widened);
            first = f;
            last = l;
        }
        return candidate;
    }

    std::string shrink(std::string const& text) const
    {
        if (m_width < 1) {
            return {};
        }
        // Each step works on the previous result and returns at the first fit: no spaces, only
        // ASCII letters and digits, repeats collapsed, the pairs ei, ie, ou, ue removed, then
        // every non-leading e, a, i, o, u. If all of these fail, the text is cut at the width.
        std::string s = text;
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        if (fits(s)) {
            return s;
        }
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return !isAsciiAlnum(c); }), s.end());
        if (fits(s)) {
            return s;
        }
        collapseRuns(s);
        if (fits(s)) {
            return s;
        }
        for (const char* pair : {"ei", "ie", "ou", "ue"}) {
            // Starts at 1 so a leading pair stays, and rechecks the same index after an erase:
            // "xeiei" becomes "x".
            for (std::size_t i = 1; i + 1 < s.size();) {
                if (s.compare(i, 2, pair) == 0) {
                    s.erase(i, 2);
                } else {
                    ++i;
                }
            }
            if (fits(s)) {
                return s;
            }
        }
        for (char vowel : {'e', 'a', 'i', 'o', 'u'}) {
            removeExceptFirst(s, vowel);
            if (fits(s)) {
                return s;
            }
        }
        return s.substr(0, boundary(s, m_charPos, m_width));
    }

    std::string shrinkWords(std::string const& text) const
    {
        // Words are split on spaces and measured joined without them. Each step changes every word
        // and is kept even when it misses, and a negative width counts as 0.
        const int width = std::max(m_width, 0);
        std::vector<std::string> words;
        boost::char_separator<char> spaces(" ");
        for (std::string const& word : boost::tokenizer<boost::char_separator<char>>(text, spaces)) {
            words.push_back(word);
        }
        auto joined = [&] {
            std::string s;
            for (std::string const& word : words) {
                s += word;
            }
            return s;
        };
        auto eachWord = [&](auto change) {
            for (std::string& word : words) {
                change(word);
            }
            return fits(joined(), width);
        };
        // In order until one fits: keep ASCII letters and digits and capitalise a lowercase first
        // letter ("my file" gives "MyFile"), then collapse repeats, then drop non-leading vowels.
        if (eachWord([](std::string& w) {
                w.erase(std::remove_if(w.begin(), w.end(), [](char c) { return !isAsciiAlnum(c); }), w.end());
                if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') {
                    w[0] = char(w[0] - 'a' + 'A');
                }
            }) ||
            eachWord(collapseRuns) || eachWord([](std::string& w) {
                for (char vowel : {'e', 'a', 'i', 'o', 'u'}) {
                    removeExceptFirst(w, vowel);
                }
            })) {
            return joined();
        }
        // Words without digits are then cut to 5, 4, 3, then 2 bytes; only ASCII remains, so bytes
        // are characters.
        for (std::size_t limit : {5, 4, 3, 2}) {
            if (eachWord([&](std::string& w) {
                    if (std::none_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                        w.resize(std::min(w.size(), limit));
                    }
                })) {
                return joined();
            }
        }
        const std::string s = joined();
        return s.substr(0, boundary(s, m_charPos, width));
    }

    std::string abbreviate(std::string const& text, StringCropper::tAbbreviations const& table) const
    {
        std::string s = text;
        // Table order decides. The text is measured after each single replacement and returned at
        // the first fit; otherwise shrinkWords takes the fully replaced text.
        for (auto const& [key, value] : table) {
            const std::size_t keyChars = splitChars(key).size();
            // The next search starts after the inserted value, so a value containing its key is
            // not matched again.
            for (std::size_t pos = StringUtil::findPosOfSubStringNoCase(s, key, 0); pos != StringUtil::npos;
                 pos = StringUtil::findPosOfSubStringNoCase(s, key, pos + value.size())) {
                // The match has as many code points as the key (its bytes may differ in case).
                std::size_t end = pos;
                for (std::size_t i = 0; i < keyChars && end < s.size(); ++i) {
                    end += charLength(s, end);
                }
                s.replace(pos, end - pos, value);
                if (fits(s, std::max(m_width, 0))) {
                    return s;
                }
            }
        }
        return shrinkWords(s);
    }

    std::string middle(std::string const& text) const
    {
        const int tw = measure(text);
        const int mw = measure(m_marker);
        if (m_width < mw) {
            return append(text);
        }
        // The head gets up to half the room beside the marker, and the tail is guessed as the
        // rest. For example, tw 400, width 200 and mw 20 put the head's end at x 90 and the tail's
        // start at x 290; leading tail code points are then dropped until it fits.
        const std::string head = text.substr(0, boundary(text, m_charPos, (m_width - mw) / 2));
        std::string tail = text.substr(boundary(text, m_charPos, std::max(0, tw - (mw + m_width) / 2)));
        while (!tail.empty() && !fits(head + m_marker + tail)) {
            tail.erase(0, charLength(tail, 0));
        }
        return head + m_marker + tail;
    }

    std::string middleBalanced(std::string const& text) const
    {
        const int tw = measure(text);
        const std::vector<std::string> chars = splitChars(text);
        const std::vector<std::string> markerChars = splitChars(m_marker);
        // Character indices of the head's end and the tail's start.
        auto charIndex = [&](std::size_t byte) {
            std::size_t i = 0;
            for (std::size_t b = 0; i < chars.size() && b < byte; ++i) {
                b += chars[i].size();
            }
            return i;
        };
        const std::size_t total = chars.size();
        // head and tail count code points, guessed by charPos at half the width from each end.
        std::size_t head = charIndex(boundary(text, m_charPos, std::max(1, m_width / 2)));
        std::size_t tailStart = charIndex(boundary(text, m_charPos, std::max(1, tw - m_width / 2)));
        std::size_t tail = total - std::min(tailStart, total);
        // Caps the head so that it and a tail of at least 4 fit in the text: 10 code points with
        // tail 2 allow a head of 6.
        head = std::min(head, total - std::min(total, std::max<std::size_t>(tail, 4)));
        std::size_t markerCount = markerChars.size();
        auto compose = [&] {
            return joinChars(chars, 0, head) + joinChars(markerChars, 0, markerCount) +
                   joinChars(chars, total - tail, total);
        };
        // Each failed fit removes one code point. It comes from the marker while few text code
        // points remain (below 8 with over 2 marker ones, below 4 with over 1, at most 2 with
        // any). Otherwise it comes from the head when the head is not shorter than the tail or the
        // tail has at most 4, else from the tail.
        while (head || tail || markerCount) {
            if (fits(compose())) {
                break;
            }
            const std::size_t s = head + tail;
            if ((markerCount > 2 && s < 8) || (markerCount > 1 && s < 4) || (markerCount > 0 && s <= 2)) {
                --markerCount;
            } else if (head >= tail || (tail <= 4 && head > 0)) {
                --head;
            } else {
                --tail;
            }
        }
        // Spaces beside the marker are trimmed only after fitting.
        while (head > 0 && chars[head - 1] == " ") {
            --head;
        }
        while (tail > 0 && chars[total - tail] == " ") {
            --tail;
        }
        return compose();
    }

private:
    std::string const& m_marker;
    int m_width;
    tMeasure const& m_measure;
    tCharPos const& m_charPos;
};

// A leading known folder replaced by its display name ("[Documents]/a.txt"):
// the longest known folder that the path starts with, ending at a '/' or at
// the end of the path.
std::string replaceSymbolicFolder(std::string const& s)
{
    DETAIL::initFileNameAliasMap();
    // initFileNameAliasMap runs on each call, and the table is copied into a map ordered by
    // AbbreviationCompare; the first match in that order is used.
    std::map<std::string, std::string, AbbreviationCompare> const folders(
        DETAIL::s_mapSymbolicFolders.begin(), DETAIL::s_mapSymbolicFolders.end());
    for (auto const& [path, name] : folders) {
        // The '/' check keeps folder "/home/ab" from matching "/home/abc/x".
        if (path.size() <= s.size() && s.compare(0, path.size(), path) == 0 &&
            (s.size() == path.size() || s[path.size()] == '/')) {
            return name + s.substr(path.size());
        }
    }
    return s;
}

} // namespace

std::string StringCropper::cropString(std::string const& text, int width, tMeasure const& measure,
                                      tCharPos const& charPos) const
{
    if (text.empty()) {
        return {};
    }
    // A mode at or below kCropNone, or above kCropMiddleBalanced, returns the text as it is.
    if (m_mode <= kCropNone || m_mode > kCropMiddleBalanced) {
        return text;
    }
    const Cropper cropper(m_marker, width, measure, charPos);
    // For these three modes a negative width counts as 0 in this fit test.
    const bool widthPositive =
        m_mode == kCropShrinkWords || m_mode == kCropAbbreviate || m_mode == kCropMiddleBalanced;
    if (cropper.fits(text, widthPositive ? std::max(width, 0) : width)) {
        return text; // in every mode, known folders included
    }
    switch (m_mode) {
    case kCropPathSymbolic:
        // The folder name goes in first; path returns the result unchanged when it now fits.
        return cropper.path(replaceSymbolicFolder(text));
    case kCropAppend:
        return cropper.append(text);
    case kCropPrepend:
        return cropper.prepend(text);
    case kCropPath:
        return cropper.path(text);
    case kCropShrink:
        return cropper.shrink(text);
    case kCropShrinkWords:
        return cropper.shrinkWords(text);
    case kCropAbbreviate:
        return cropper.abbreviate(text, m_abbreviations);
    case kCropMiddle:
        return cropper.middle(text);
    default:
        return cropper.middleBalanced(text);
    }
}

} // namespace BV::GP

namespace BV::UIA {

std::string StringCropper::cropString(std::string const& text, Font const& font, int width) const
{
    // Both callbacks capture the font by reference and serve only this call.
    return GP::StringCropper::cropString(
        text, width, [&](char const* s) { return font.getStringWidth(s, -1); },
        [&](char const* s, int x) { return font.getCharPos(s, x, Font::kRoundDown); });
}

} // namespace BV::UIA
