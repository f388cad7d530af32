#pragma once
// A font at one pixel size: measuring and drawing UTF-8 text (read as NFC code
// points) into pictures with FreeType, at the window's backing scale factor.

#include "GP/CharSequence.h"
#include "GP/Rect.h"
#include "UIA/FontEngine.h"

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace BV::GP {
class Stream;
}

namespace BV::UIA {

class Picture;

class Font
{
public:
    enum eStyle : std::uint8_t
    {
        kFontBold = 1, // carried, not applied
        kFontItalic = 2,
        kFontUnderline = 4,
        kFontFamily = 8, // the name is a family name
        kFontHinting = 16,
    };
    enum eAlignment : unsigned
    {
        kAlignCenter = 0,
        kAlignRight = 0x1, // without it and without kAlignLeft: centred
        kAlignBottom = 0x10,
        kAlignTop = 0x100, // with neither: centred vertically
        kAlignLeft = 0x1000,
    };
    enum eRounding
    {
        kRoundNearest = 0,
        kRoundDown = 1,
        kRoundUp = 2,
    };

    struct CreateData
    {
        std::string name;             // file or family name; the key when resourceId is 0
        std::int32_t resourceId = 0;  // a "TTFd" resource; the key when not 0
        std::int32_t size = 0;        // pixels per em at scale 1
        std::uint8_t style = 0;       // eStyle bits
        FontEngine* engine = nullptr; // null: the system engine

        // Field by field (font cache keys).
        friend std::strong_ordering operator<=>(CreateData const& a, CreateData const& b)
        {
            auto fields = [](CreateData const& d) {
                return std::tuple(std::string_view(d.name), d.resourceId, d.size, d.style,
                                  reinterpret_cast<std::uintptr_t>(d.engine));
            };
            return fields(a) <=> fields(b);
        }
        friend bool operator==(CreateData const&, CreateData const&) = default;
    };

    Font() = default;
    // Construct and create; a failed creation leaves a font without render cache.
    explicit Font(CreateData const& data);
    Font(GP::Stream& stream, CreateData const& data);

    // From the "TTFd" resource data.resourceId (not 0). False when this font
    // already has a render cache or the font cannot be made.
    bool create(CreateData const& data);
    // From the whole stream (the font file).
    bool create(GP::Stream& stream, CreateData const& data);
    bool allocateFont(CreateData const& data, std::vector<std::uint8_t> bytes);

    // Pixel width of the first line (up to '\n', NUL or byteCount bytes).
    int getStringWidth(char const* utf8, int byteCount = -1) const;
    // The widest line.
    int getStringWidthMultiline(std::string const& text) const;
    // Byte offset of the character boundary for pixel position x (first line).
    int getCharPos(char const* utf8, int x, eRounding rounding) const;
    // Line height; 10 without a render cache.
    int getCharHeight() const;
    int getAscent() const;
    int getHorizontalAlignmentOffset(char const* utf8, eAlignment alignment, int availableWidth) const;
    // One glyph with its pen at (x, baselineY), local coordinates, clipped.
    void renderChar(Picture& picture, int x, int baselineY, DETAIL::FTCharBitmap const& bitmap,
                    unsigned colour) const;
    // Lines separated by '\n' inside rect, aligned, lineSpacing pixels apart.
    void renderTextMultiline(Picture& picture, GP::Rect const& rect, GP::CharSequence<char> const& utf8,
                             unsigned colour, eAlignment alignment, int lineSpacing) const;

    // Selects the render cache for the scale (pixel size x scale), making it
    // when needed. The font file must already be loaded.
    void setBackingScaleFactor(float scale) const;
    float getBackingScaleFactor() const noexcept { return m_scale; }

    bool hasRenderCache() const noexcept { return !m_renderCaches.empty(); }
    // The render cache of the current scale, or null.
    DETAIL::FTRenderCache* getRenderCache() const;
    // The width of one character in pixels (0 without a glyph).
    int getCharWidth(char32_t c) const;
    std::int32_t getSize() const noexcept { return m_size; }
    std::int32_t getResourceId() const noexcept { return m_resourceId; }
    std::string const& getName() const noexcept { return m_name; }
    bool isUnderline() const noexcept { return m_underline; }
    bool isHinting() const noexcept { return m_hinting; }

private:
    FontEngine::tFontKey key() const;

    FontEngine* m_engine = nullptr;
    // Caches per backing scale factor; the scale is drawing state of a font
    // that the toolkit sets through const references.
    mutable std::map<float, std::shared_ptr<DETAIL::FTRenderCache>> m_renderCaches;
    std::int32_t m_resourceId = 0;
    std::string m_name;
    std::int32_t m_size = 0;
    mutable float m_scale = 1.0f;
    bool m_underline = false;
    bool m_hinting = false;
};

inline Font::eAlignment operator|(Font::eAlignment a, Font::eAlignment b)
{
    return Font::eAlignment(unsigned(a) | unsigned(b));
}

} // namespace BV::UIA
