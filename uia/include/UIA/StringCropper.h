#pragma once
// Shortening a text to a pixel width: GP::StringCropper works with any measure
// of text width; UIA::StringCropper measures with a font.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace BV::GP {

// Longer keys first; keys of equal length in byte order.
struct AbbreviationCompare
{
    bool operator()(std::string const& a, std::string const& b) const
    {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    }
};

class StringCropper
{
public:
    enum eCropMode : std::int32_t
    {
        kCropNone = 0,
        kCropAppend = 1,         // keep the start, marker at the end
        kCropPrepend = 2,        // marker at the start, keep the end
        kCropPath = 3,           // keep the first and last path components
        kCropPathSymbolic = 4,   // as kCropPath, known folders replaced by their names
        kCropShrink = 5,         // abbreviate the whole text, then cut
        kCropShrinkWords = 6,    // abbreviate word by word into capitalised words
        kCropAbbreviate = 7,     // the abbreviation table, then as kCropShrinkWords
        kCropMiddle = 8,         // marker in the middle
        kCropMiddleBalanced = 9, // marker in the middle, head and tail balanced
    };
    // Pixel width of the first line of a text.
    using tMeasure = std::function<int(char const*)>;
    // Byte offset of the last character boundary at or before a pixel position.
    using tCharPos = std::function<int(char const*, int)>;
    using tAbbreviations = std::map<std::string, std::string, AbbreviationCompare>;

    StringCropper() = default;
    StringCropper(eCropMode mode, std::string marker) : m_mode(mode), m_marker(std::move(marker)) {}

    // The text shortened to width pixels by the mode; unchanged when it fits
    // (and for kCropNone and unknown modes). Malformed UTF-8 may raise
    // std::out_of_range.
    std::string cropString(std::string const& text, int width, tMeasure const& measure,
                           tCharPos const& charPos) const;

    eCropMode getMode() const noexcept { return eCropMode(m_mode); }
    void setMode(eCropMode mode) noexcept { m_mode = mode; }
    std::string const& getMarker() const noexcept { return m_marker; }
    void setMarker(std::string marker) { m_marker = std::move(marker); }
    tAbbreviations const& getAbbreviations() const noexcept { return m_abbreviations; }
    void addAbbreviation(std::string const& text, std::string const& abbreviation)
    {
        m_abbreviations[text] = abbreviation;
    }
    void clearAbbreviations() { m_abbreviations.clear(); }

private:
    std::int32_t m_mode = kCropNone;
    std::string m_marker;
    tAbbreviations m_abbreviations;
};

} // namespace BV::GP

namespace BV::UIA {

class Font;

class StringCropper : public GP::StringCropper
{
public:
    using GP::StringCropper::cropString;
    using GP::StringCropper::StringCropper;

    // Measured with the font at its current backing scale.
    std::string cropString(std::string const& text, Font const& font, int width) const;
};

} // namespace BV::UIA
