/*
 * Loads font bytes from a resource or a stream and gives them to a font engine, which builds one
 * render cache per backing scale. Measuring and drawing use the cache of the current scale. Only
 * the scale-1 cache receives the bytes; caches for other scales are created from the font key
 * alone. Text is UTF-8 walked one line at a time as NFC code points, and widths are summed from
 * glyph bitmaps. renderTextMultiline places lines vertically by alignment, and renderChar blends
 * each glyph's coverage into the picture's visible area.
 */
#include "UIA/Font.h"

#include "GP/Stream.h"
#include "PixelRows.h"
#include "ScopedClip.h"
#include "UIA/Picture.h"
#include "UIA/ResourceFacade.h"
#include "bv/string.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace BV::UIA {

namespace {

// Font files larger than this are refused rather than read into memory.
constexpr std::int64_t kMaxFontFileSize = std::int64_t(256) << 20;

bool readWholeStream(GP::Stream& stream, std::vector<std::uint8_t>& bytes)
{
    // The size is found by seeking to the end, and the stream is moved back to the start before
    // reading.
    if (!stream.seek64(0, GP::IStorage::eSeekEnd)) {
        return false;
    }
    const std::int64_t size = stream.getPos64();
    // The limit is 268,435,456 bytes, and empty streams are refused as well.
    if (size <= 0 || size > kMaxFontFileSize || !stream.seek64(0, GP::IStorage::eSeekSet)) {
        return false;
    }
    bytes.resize(std::size_t(size));
    // A short read counts as failure.
    return stream.read(bytes.data(), bytes.size()) == bytes.size();
}

// Walks the first line of NUL-terminated UTF-8 text as NFC code points,
// calling f(code point, byte offset before, byte offset after) until f answers
// false. Stops at NUL, at '\n' and after byteCount bytes (unless negative).
// Answers the byte offset where the line ended.
template<class F>
int walkLine(char const* text, int byteCount, F f)
{
    if (!text) {
        return 0;
    }
    // With a byte count, nothing beyond it is read: not a character that
    // straddles it, nor a combining mark after it.
    std::string bounded;
    if (byteCount >= 0) {
        // strnlen also stops at an earlier NUL. The copy guarantees the iterator cannot look past
        // the count.
        bounded.assign(text, ::strnlen(text, std::size_t(byteCount)));
        text = bounded.c_str();
    }
    bv::string::utf8_iterator it(text);
    for (;;) {
        const int before = int(it.position() - text);
        // NFC iteration composes a base with its combining marks into one code point, so a single
        // step may advance several bytes.
        if (!it.import_next_nfc_codepoint() || it.value() == U'\n') {
            return before;
        }
        if (!f(it.value(), before, int(it.position() - text))) {
            return before;
        }
    }
}

} // namespace

Font::Font(CreateData const& data)
{
    create(data);
}

Font::Font(GP::Stream& stream, CreateData const& data)
{
    create(stream, data);
}

bool Font::create(CreateData const& data)
{
    // An existing font is never recreated, and resource id 0 means there is no resource to load.
    if (hasRenderCache() || data.resourceId == 0) {
        return false;
    }
    auto stream = ResourceFacade::getResource(unsigned(data.resourceId), "TTFd", GP::Endian::eLittleEndian);
    std::vector<std::uint8_t> bytes;
    if (!stream || !readWholeStream(*stream, bytes)) {
        return false;
    }
    return allocateFont(data, std::move(bytes));
}

bool Font::create(GP::Stream& stream, CreateData const& data)
{
    if (hasRenderCache()) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!readWholeStream(stream, bytes)) {
        return false;
    }
    return allocateFont(data, std::move(bytes));
}

FontEngine::tFontKey Font::key() const
{
    // The engine uses this key to find the font's data again when it builds caches for other
    // scales without bytes.
    if (m_resourceId != 0) {
        return m_resourceId;
    }
    return m_name;
}

bool Font::allocateFont(CreateData const& data, std::vector<std::uint8_t> bytes)
{
    // Without an engine in the create data, the system engine is used.
    m_engine = data.engine ? data.engine : getSystemFontEngine();
    m_resourceId = data.resourceId;
    m_name = data.name;
    m_size = data.size;
    m_underline = (data.style & kFontUnderline) != 0;
    m_hinting = (data.style & kFontHinting) != 0;
    auto cache = m_engine->createRenderCache(key(), {m_size, m_hinting}, std::move(bytes));
    if (!cache) {
        return false;
    }
    // emplace does not overwrite, so an existing scale-1 cache is kept and the new one is dropped.
    m_renderCaches.emplace(1.0f, std::move(cache)); // an existing entry stays
    return true;
}

DETAIL::FTRenderCache* Font::getRenderCache() const
{
    auto it = m_renderCaches.find(m_scale);
    return it == m_renderCaches.end() ? nullptr : it->second.get();
}

void Font::setBackingScaleFactor(float scale) const
{
    // Non-finite and non-positive scales are ignored. The state changed here is mutable, since
    // this is a const method.
    if (scale == m_scale || !std::isfinite(scale) || scale <= 0) {
        return;
    }
    m_scale = scale;
    // An existing cache for the scale is reused. If creation below fails, m_scale has still
    // changed, so getRenderCache answers null and measurements fall back to their defaults.
    if (m_renderCaches.count(scale) || !m_engine) {
        return;
    }
    // For example, size 12 at scale 1.5 gives 18.
    const auto size = std::int32_t(std::lround(double(m_size) * scale));
    if (auto cache = m_engine->createRenderCache(key(), {size, m_hinting}, {})) {
        m_renderCaches.emplace(scale, std::move(cache));
    }
}

int Font::getCharWidth(char32_t c) const
{
    DETAIL::FTRenderCache* cache = getRenderCache();
    DETAIL::FTCharBitmap const* glyph = cache ? cache->getCharBitmap(c) : nullptr;
    // Characters without a glyph measure 0.
    return glyph ? glyph->getWidth() : 0;
}

int Font::getStringWidth(char const* utf8, int byteCount) const
{
    if (!getRenderCache()) {
        return 0;
    }
    int width = 0;
    walkLine(utf8, byteCount, [&](char32_t c, int, int) {
        width += getCharWidth(c);
        return true;
    });
    return width;
}

int Font::getStringWidthMultiline(std::string const& text) const
{
    int widest = 0;
    for (std::size_t start = 0;;) {
        // getStringWidth stops at '\n', so each call measures one line starting at start.
        widest = std::max(widest, getStringWidth(text.c_str() + start));
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string::npos) {
            return widest;
        }
        start = newline + 1;
    }
}

int Font::getCharPos(char const* utf8, int x, eRounding rounding) const
{
    // Any x below 1 answers offset 0.
    if (x < 1 || !getRenderCache()) {
        return 0;
    }
    int p = 0;
    int result = -1;
    const int end = walkLine(utf8, -1, [&](char32_t c, int before, int after) {
        const int n = p + getCharWidth(c);
        if (n <= x) {
            p = n;
            return true;
        }
        // The character crossing x decides the result. With p = 10, width 8 (n = 18) and x = 15,
        // nearest rounding picks after because 3 < 5. With x = 14 it picks before because 4 < 4 is
        // false. Rounding down always picks before.
        const bool after_ = rounding == kRoundUp || (rounding == kRoundNearest && n - x < x - p);
        result = after_ ? after : before;
        return false;
    });
    // If x lies beyond the line, the byte offset of the line's end is answered.
    return result >= 0 ? result : end;
}

int Font::getCharHeight() const
{
    DETAIL::FTRenderCache* cache = getRenderCache();
    // Without a cache the height defaults to 10.
    return cache ? cache->getHeight() : 10;
}

int Font::getAscent() const
{
    DETAIL::FTRenderCache* cache = getRenderCache();
    return cache ? cache->getAscent() : 0;
}

int Font::getHorizontalAlignmentOffset(char const* utf8, eAlignment alignment, int availableWidth) const
{
    // The left bit takes precedence over right and centre.
    if (alignment & kAlignLeft) {
        return 0;
    }
    int sum = 0;
    walkLine(utf8, -1, [&](char32_t c, int, int) {
        sum += getCharWidth(c);
        // The walk stops once the line reaches the available width, and a full line gets no
        // offset.
        return sum < availableWidth;
    });
    if (sum >= availableWidth) {
        return 0;
    }
    // Centring rounds odd space up. With width 101 and sum 50 the offset is 26; right alignment
    // gives 51.
    return (alignment & kAlignRight) ? availableWidth - sum : (availableWidth - sum + 1) / 2;
}

void Font::renderChar(Picture& picture, int x, int baselineY, DETAIL::FTCharBitmap const& bitmap,
                      unsigned colour) const
{
    if (!picture.hasPixels()) {
        return;
    }
    DETAIL::FTRenderCache* cache = getRenderCache();
    // The underline spans the glyph's advance and is drawn before the alpha check, so it appears
    // even for fully transparent colours.
    if (m_underline && cache) {
        picture.fillArea(x, baselineY - cache->getUnderlinePosition(), bitmap.getWidth(),
                         cache->getUnderlineThickness(), colour);
    }
    // Alpha is the colour's top byte, and alpha 0 draws no glyph.
    const std::uint32_t a = colour >> 24;
    if (a == 0 || bitmap.bitmap.empty()) {
        return;
    }
    const GP::Rect area = picture.getVisibleArea();
    const GP::Point origin = picture.getOrigin();
    const std::int64_t left = std::int64_t(x) + bitmap.left;
    const std::int64_t top = std::int64_t(baselineY) - bitmap.top;
    // The visible area is clipped into bitmap columns and rows in 64 bits. For example, area.left
    // 0, left -3 and width 10 give i0 = 3.
    const int i0 = int(std::clamp<std::int64_t>(area.left - left, 0, bitmap.width));
    const int i1 = int(std::clamp<std::int64_t>(area.right - left, 0, bitmap.width));
    const int r0 = int(std::clamp<std::int64_t>(area.top - top, 0, bitmap.rows));
    const int r1 = int(std::clamp<std::int64_t>(area.bottom - top, 0, bitmap.rows));
    for (int r = r0; r < r1; ++r) {
        std::uint8_t const* coverage = bitmap.bitmap.data() + std::size_t(r) * std::size_t(bitmap.pitch);
        // Rows and columns are shifted by the picture origin to get buffer positions.
        std::uint32_t* row = picture.getRow(int(top + r + origin.y)) + (left + origin.x);
        // A coverage weight below one 255th (v x a < 255) leaves its pixel alone.
        DETAIL::coverageRow(row + i0, coverage + i0, i1 - i0, colour);
    }
}

void Font::renderTextMultiline(Picture& picture, GP::Rect const& rect, GP::CharSequence<char> const& utf8,
                               unsigned colour, eAlignment alignment, int lineSpacing) const
{
    DETAIL::FTRenderCache* cache = getRenderCache();
    if (!cache || utf8.empty() || rect.isEmpty()) {
        return;
    }
    const DETAIL::ScopedClip clipped(picture, rect);

    // The copy gives walkLine and strchr a NUL-terminated string.
    const std::string text(utf8.view()); // NUL-terminated for the iterator
    const std::int64_t newlines = std::count(text.begin(), text.end(), '\n');
    const std::int64_t h = cache->getHeight();
    // Total height is the line heights plus the gaps between lines. With 2 newlines, h = 16 and
    // spacing 4, that is 8 + 48 = 56.
    const std::int64_t total = newlines * lineSpacing + (newlines + 1) * h;
    std::int64_t baseline;
    // The first baseline is placed so that the last line ends at rect.bottom.
    if (alignment & kAlignBottom) {
        baseline = rect.bottom - total + cache->getAscent();
    } else if (alignment & kAlignTop) {
        baseline = std::int64_t(rect.top) + cache->getAscent();
    } else {
        // Centring splits the leftover height, rounding toward zero.
        baseline = rect.top + cache->getAscent() + (std::int64_t(rect.bottom) - rect.top - total) / 2;
    }

    for (char const* line = text.c_str();;) {
        // Lines whose baseline falls below the rectangle end the drawing.
        if (baseline > rect.bottom) {
            break;
        }
        // Lines lying entirely above the rectangle are skipped, but the baseline still advances
        // past them.
        if (baseline + h >= rect.top) {
            std::int64_t x =
                std::int64_t(rect.left) + getHorizontalAlignmentOffset(line, alignment, rect.width());
            walkLine(line, -1, [&](char32_t c, int, int) {
                // Characters starting at or past the right edge end the line.
                if (x >= rect.right) {
                    return false;
                }
                // Characters without a glyph are skipped and take no space.
                if (DETAIL::FTCharBitmap const* glyph = cache->getCharBitmap(c)) {
                    renderChar(picture, int(x), int(baseline), *glyph, colour);
                    x += glyph->getWidth();
                }
                return true;
            });
        }
        char const* newline = std::strchr(line, '\n');
        if (!newline) {
            break;
        }
        line = newline + 1;
        baseline += h + lineSpacing;
    }
}

} // namespace BV::UIA
