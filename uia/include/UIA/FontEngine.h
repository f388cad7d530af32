#pragma once
// The FreeType font engine: every loaded font file once per process, and
// rendered faces (render caches with their glyph bitmaps) shared between all
// fonts of the same file, pixel size and hinting.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace BV::UIA {

class FontEngine;

namespace DETAIL {

// One rendered glyph: 8-bit coverage rows (0 transparent, 255 full).
struct FTCharBitmap
{
    std::int32_t advance = 0; // horizontal advance, 26.6 fixed point
    std::int32_t top = 0;     // rows from the baseline up to the first bitmap row
    std::int32_t left = 0;    // columns from the pen position to the first bitmap column
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::int32_t pitch = 0; // bytes per bitmap row
    std::vector<std::uint8_t> bitmap;

    // The advance in whole pixels, rounded to nearest, ties to even.
    int getWidth() const noexcept
    {
        const int whole = advance >> 6;
        const int fraction = advance & 63;
        return whole + (fraction > 32 || (fraction == 32 && (whole & 1)) ? 1 : 0);
    }
};

// The FreeType library, kept alive by the engine and every face made with it.
struct FTLibrary
{
    FTLibrary();
    ~FTLibrary();
    FTLibrary(FTLibrary const&) = delete;
    FTLibrary& operator=(FTLibrary const&) = delete;
    FT_LibraryRec_* library = nullptr;
};

// (pixel size, hinting)
struct tFaceKey
{
    std::int32_t pixelSize = 0;
    bool hinting = false;
    bool operator==(tFaceKey const&) const = default;
};
struct tFaceKeyHash
{
    std::size_t operator()(tFaceKey const& k) const noexcept
    {
        return std::hash<std::int64_t>()((std::int64_t(k.pixelSize) << 1) | (k.hinting ? 1 : 0));
    }
};

// A FreeType face at one pixel size with its metrics and glyph table. Lives as
// long as some font holds it.
class FTRenderCache
{
public:
    FTRenderCache(std::shared_ptr<FTLibrary> library, std::shared_ptr<std::vector<std::uint8_t> const> bytes,
                  FT_FaceRec_* face, tFaceKey key);
    ~FTRenderCache();
    FTRenderCache(FTRenderCache const&) = delete;
    FTRenderCache& operator=(FTRenderCache const&) = delete;

    // The glyph of c, rendered on first use; '?' when c cannot be loaded;
    // null when neither can.
    FTCharBitmap const* getCharBitmap(char32_t c);

    tFaceKey const& getKey() const noexcept { return m_key; }
    std::int32_t getHeight() const noexcept { return m_height; }
    std::int32_t getAscent() const noexcept { return m_ascent; }
    std::int32_t getUnderlinePosition() const noexcept { return m_underlinePosition; }
    std::int32_t getUnderlineThickness() const noexcept { return m_underlineThickness; }
    std::size_t getGlyphCount() const noexcept { return m_glyphs.size(); }

private:
    bool loadGlyph(char32_t c, FTCharBitmap& out) const;

    std::shared_ptr<FTLibrary> m_library;
    std::shared_ptr<std::vector<std::uint8_t> const> m_bytes; // FreeType reads the face from them
    FT_FaceRec_* m_face;
    tFaceKey m_key;
    std::int32_t m_height = 0;
    std::int32_t m_ascent = 0;
    std::int32_t m_underlinePosition = 0;
    std::int32_t m_underlineThickness = 0;
    std::unordered_map<char32_t, FTCharBitmap> m_glyphs;
};

// One font file: its bytes and the render caches made from it.
struct FTFontData
{
    std::shared_ptr<std::vector<std::uint8_t> const> bytes;
    std::unordered_map<tFaceKey, std::weak_ptr<FTRenderCache>, tFaceKeyHash> caches;
};

} // namespace DETAIL

class FontEngine
{
public:
    // A font file's key: its "TTFd" resource id, or its name.
    using tFontKey = std::variant<std::int32_t, std::string>;

    FontEngine();
    ~FontEngine();
    FontEngine(FontEngine const&) = delete;
    FontEngine& operator=(FontEngine const&) = delete;

    // The render cache of (key, face): an existing live one, or a new face from
    // the file's bytes. bytes are stored under the key when the key is new;
    // without them an unknown key gives no cache.
    std::shared_ptr<DETAIL::FTRenderCache> createRenderCache(tFontKey const& key, DETAIL::tFaceKey face,
                                                             std::vector<std::uint8_t> bytes);
    DETAIL::FTFontData& addFont(tFontKey const& key, std::vector<std::uint8_t> bytes);
    std::shared_ptr<DETAIL::FTRenderCache> generateFontFace(DETAIL::FTFontData& font, DETAIL::tFaceKey face);

    bool hasFont(tFontKey const& key) const { return m_fonts.count(key) != 0; }

private:
    struct tKeyHash
    {
        std::size_t operator()(tFontKey const& k) const noexcept;
    };

    std::shared_ptr<DETAIL::FTLibrary> m_library;
    std::unordered_map<tFontKey, DETAIL::FTFontData, tKeyHash> m_fonts;
};

// The process-wide engine, created on first use.
FontEngine* getSystemFontEngine();

} // namespace BV::UIA
