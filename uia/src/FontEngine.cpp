/*
 * Turns font file bytes into rendered glyph bitmaps through FreeType. FontEngine keeps each font's
 * bytes under a key. For each face key (pixel size and hinting) it holds at most one live
 * FTRenderCache, and holds it weakly, so the cache dies when its last user drops it. Each cache
 * owns one FreeType face, works out line metrics once, and renders and keeps glyphs on demand,
 * falling back to '?'. Caches hold shared pointers to the library and the bytes, because a memory
 * face reads those bytes for its whole life.
 */
#include "UIA/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace BV::UIA {

namespace DETAIL {

namespace {

// Pixel sizes above this are refused: a stylesheet cannot make us render
// glyphs of hundreds of megabytes.
constexpr std::int32_t kMaxPixelSize = 2048;

// Rounded to the nearest integer, halves away from zero.
std::int32_t nearest(double v)
{
    return std::int32_t(std::round(v));
}

} // namespace

FTLibrary::FTLibrary()
{
    // On failure the handle is left null, and generateFontFace then refuses to make any face.
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
    }
}

FTLibrary::~FTLibrary()
{
    if (library) {
        FT_Done_FreeType(library);
    }
}

FTRenderCache::FTRenderCache(std::shared_ptr<FTLibrary> library,
                             std::shared_ptr<std::vector<std::uint8_t> const> bytes, FT_FaceRec_* face,
                             tFaceKey key)
    : m_library(std::move(library)), m_bytes(std::move(bytes)), m_face(face), m_key(key)
{
    const double s = key.pixelSize;
    const double units = face->units_per_EM;
    // Font units are scaled to pixels by pixelSize / units_per_EM. For example, at 16 px with 2048
    // units and a box from -400 to 1800, the height is 2200*16/2048 = 17.19, which rounds to 17,
    // and the ascent is 1800*16/2048 = 14.06, which rounds to 14.
    m_height = nearest(double(face->bbox.yMax - face->bbox.yMin) * s / units);
    m_ascent = nearest(double(face->bbox.yMax) * s / units);
    m_underlinePosition = nearest(face->underline_position * s / units);
    m_underlineThickness = std::int32_t(std::ceil(face->underline_thickness * s / units));
    // Ascent minus the usually negative underline position is the underline's distance from the
    // top. If that reaches the height, the underline would fall below the last row, so the height
    // grows by one. With ascent 14, position -1 and height 17 the distance is 15, so nothing
    // changes.
    if (m_ascent - m_underlinePosition >= m_height) {
        ++m_height;
    }
    m_glyphs.max_load_factor(1.0f);
}

FTRenderCache::~FTRenderCache()
{
    // The body runs before the members are destroyed, so the face is released while the library
    // and bytes it uses are still held.
    FT_Done_Face(m_face);
}

bool FTRenderCache::loadGlyph(char32_t c, FTCharBitmap& out) const
{
    // With hinting on, only the font's own hinter may run; otherwise no hinting is applied at all.
    const FT_Int32 flags = FT_LOAD_RENDER | (m_key.hinting ? FT_LOAD_NO_AUTOHINT : FT_LOAD_NO_HINTING);
    if (FT_Load_Char(m_face, c, flags) != 0) {
        return false;
    }
    FT_GlyphSlot slot = m_face->glyph;
    FT_Bitmap const& bitmap = slot->bitmap;
    // The advance stays in FreeType's 26.6 fixed-point units, and a negative value becomes 0.
    out.advance = std::int32_t(std::clamp<FT_Pos>(slot->advance.x, 0, INT32_MAX));
    out.top = slot->bitmap_top;
    out.left = slot->bitmap_left;
    out.width = 0;
    out.rows = 0;
    out.pitch = 0;
    out.bitmap.clear();
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        return true; // a glyph without coverage we can use: it still advances
    }
    out.width = int(bitmap.width);
    out.rows = int(bitmap.rows);
    out.pitch = out.width;
    out.bitmap.resize(std::size_t(out.width) * std::size_t(out.rows));
    for (int r = 0; r < out.rows; ++r) {
        // A negative pitch stores the rows bottom-up.
        unsigned char const* row = bitmap.pitch >= 0
                                       ? bitmap.buffer + std::ptrdiff_t(r) * bitmap.pitch
                                       : bitmap.buffer + std::ptrdiff_t(out.rows - 1 - r) * -bitmap.pitch;
        std::uint8_t* dst = out.bitmap.data() + std::size_t(r) * std::size_t(out.width);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(dst, row, std::size_t(out.width));
        } else {
            for (int i = 0; i < out.width; ++i) {
                // Monochrome rows pack eight pixels per byte, most significant bit first. Each set
                // bit becomes full coverage 255 and each clear bit becomes 0.
                dst[i] = (row[i >> 3] & (0x80 >> (i & 7))) ? 255 : 0;
            }
        }
    }
    return true;
}

// Loaded glyphs are cached, but a failed load is not cached and is retried next time. An
// unloadable character gives the '?' glyph, or null if '?' itself fails, so the recursion goes at
// most one level deep. Returned pointers survive later insertions because unordered_map never
// moves its elements.
FTCharBitmap const* FTRenderCache::getCharBitmap(char32_t c)
{
    if (auto it = m_glyphs.find(c); it != m_glyphs.end()) {
        return &it->second;
    }
    FTCharBitmap glyph;
    if (loadGlyph(c, glyph)) {
        return &m_glyphs.emplace(c, std::move(glyph)).first->second;
    }
    if (c == U'?') {
        return nullptr;
    }
    return getCharBitmap(U'?');
}

} // namespace DETAIL

std::size_t FontEngine::tKeyHash::operator()(tFontKey const& k) const noexcept
{
    if (auto const* id = std::get_if<std::int32_t>(&k)) {
        return std::hash<std::int32_t>()(*id);
    }
    return std::hash<std::string>()(std::get<std::string>(k)) ^ 0x9E3779B97F4A7C15ull;
}

FontEngine::FontEngine() : m_library(std::make_shared<DETAIL::FTLibrary>())
{
    m_fonts.max_load_factor(1.0f);
}

FontEngine::~FontEngine() = default;

DETAIL::FTFontData& FontEngine::addFont(tFontKey const& key, std::vector<std::uint8_t> bytes)
{
    // Reuses an existing entry: its bytes are replaced, but its caches stay, and each keeps the
    // bytes it was made from.
    DETAIL::FTFontData& font = m_fonts[key];
    font.bytes = std::make_shared<std::vector<std::uint8_t> const>(std::move(bytes));
    font.caches.max_load_factor(1.0f);
    return font;
}

std::shared_ptr<DETAIL::FTRenderCache>
FontEngine::createRenderCache(tFontKey const& key, DETAIL::tFaceKey face, std::vector<std::uint8_t> bytes)
{
    // A font that is already known ignores the bytes passed in.
    auto it = m_fonts.find(key);
    if (it != m_fonts.end()) {
        return generateFontFace(it->second, face);
    }
    if (bytes.empty()) {
        return nullptr;
    }
    return generateFontFace(addFont(key, std::move(bytes)), face);
}

std::shared_ptr<DETAIL::FTRenderCache> FontEngine::generateFontFace(DETAIL::FTFontData& font,
                                                                    DETAIL::tFaceKey face)
{
    // An expired weak entry is erased, and a new face is built in its place.
    if (auto it = font.caches.find(face); it != font.caches.end()) {
        if (auto live = it->second.lock()) {
            return live;
        }
        font.caches.erase(it);
    }
    if (!m_library->library || !font.bytes || font.bytes->empty() || face.pixelSize <= 0 ||
        face.pixelSize > DETAIL::kMaxPixelSize) {
        return nullptr;
    }
    FT_Face ftFace = nullptr;
    if (FT_New_Memory_Face(m_library->library, font.bytes->data(), FT_Long(font.bytes->size()), 0, &ftFace) !=
        0) {
        return nullptr;
    }
    if (FT_Select_Charmap(ftFace, FT_ENCODING_UNICODE) != 0 || ftFace->units_per_EM == 0 ||
        FT_Set_Pixel_Sizes(ftFace, 0, FT_UInt(face.pixelSize)) != 0) {
        FT_Done_Face(ftFace);
        return nullptr;
    }
    auto cache = std::make_shared<DETAIL::FTRenderCache>(m_library, font.bytes, ftFace, face);
    font.caches[face] = cache;
    return cache;
}

FontEngine* getSystemFontEngine()
{
    static FontEngine engine;
    return &engine;
}

} // namespace BV::UIA
