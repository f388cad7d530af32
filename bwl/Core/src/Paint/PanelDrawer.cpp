/*
 * Draws a widget's panel colours, picture, dye mask and text from the style values in its drawing
 * cache, which is looked up through the global style sheet manager. drawPanelItem finds the cache
 * once and passes it to the overloads that take a cache, while the overloads without one look it
 * up themselves and do nothing when there is no manager. Text is cropped to the room left after
 * its displacement, measured in device pixels through the widget's backing scale. Optional hooks
 * may replace the animation frame and the cropping.
 */
#include "BWL/Paint/PanelDrawer.h"

#include "BWL/Paint/PaintContext.h"
#include "BWL/Style/StyleSheetManager.h"
#include "BWL/Tree/Widget.h"
#include "UIA/Font.h"
#include "UIA/Picture.h"

#include <cmath>

namespace BV::BWL {

namespace {

// The room for a text in its direction: the rectangle's length less the text
// displacement. Shared by getMaxTextLength and drawTextItemInRect, which
// passes the displacement of the drawing cache it has already looked up.
int maxTextLength(GP::Rect const& rect, eTextRotation rotation, GP::Point displacement)
{
    // Only the two listed rotations give a length; any other value falls through to 0. For
    // example, width 100 with displacement.x 8 gives 92.
    switch (rotation) {
    case kTextHorizontal:
        return rect.width() - displacement.x;
    case kTextRotated90:
        return rect.height() - displacement.y;
    }
    return 0;
}

} // namespace

GP::Rect PanelDrawer::getInnerBox(Widget const& widget)
{
    Margin const& m = widget.getMargin();
    GP::Point const size = widget.getSize();
    // The rectangle is built as left, top, right, bottom: a 200x50 widget with margins of 4 on
    // every side gives (4,4,196,46).
    return GP::Rect(m.left, m.top, size.x - m.right, size.y - m.bottom);
}

DrawingCache* PanelDrawer::getDrawingCache(Widget const& widget) const
{
    StyleSheetManager* manager = StyleSheetManager::get();
    return manager ? &manager->getDrawingCache(widget) : nullptr;
}

unsigned PanelDrawer::animationIndex(Widget const& widget, int index) const
{
    // Negative style indices are clamped to frame 0 before the hook, if one is set, may remap the
    // frame. Without a hook, -3 becomes 0 and 5 stays 5.
    unsigned const frame = index < 0 ? 0u : unsigned(index);
    return m_animationIndexHook ? m_animationIndexHook(widget, frame) : frame;
}

GP::Rect PanelDrawer::pictureRect(Widget const& widget, DrawingCache const& cache, GP::Rect const& rect)
{
    // Unless the cache says the picture includes the margin, the rectangle is shrunk by the margin
    // on each side and then shifted by the picture displacement. For example, (0,0,100,40) with
    // margins 5 and displacement (2,1) gives (7,6,97,36).
    GP::Rect placed = rect;
    if (!cache.getPictureIncludesMargin()) {
        Margin const& m = widget.getMargin();
        placed = GP::Rect(rect.left + m.left, rect.top + m.top, rect.right - m.right, rect.bottom - m.bottom);
    }
    GP::Point const displacement = cache.getPictureDisplacement();
    return placed.offsetBy(displacement.x, displacement.y);
}

void PanelDrawer::drawPanelItem(Widget const& widget, PaintContext& context) const
{
    // One lookup of the drawing cache serves both the panel and its dye mask.
    DrawingCache const* cache = getDrawingCache(widget);
    if (!cache)
        return;
    // This is the whole widget in its own coordinates, from (0,0) to its size. The background
    // panel is drawn first, then the dye mask over it.
    GP::Rect const whole = GP::Rect::fromPosSize(GP::Point(), widget.getSize());
    drawPanelRect(widget, *cache, whole, DrawingCache::eBackground, context);
    drawDyeMask(widget, *cache, whole, context);
}

void PanelDrawer::drawPanelRect(Widget const& widget, GP::Rect const& rect, eRole role, PaintContext& context) const
{
    if (DrawingCache const* cache = getDrawingCache(widget))
        drawPanelRect(widget, *cache, rect, role, context);
}

void PanelDrawer::drawPanelRect(Widget const& widget, DrawingCache const& cache, GP::Rect const& rect, eRole role,
                                PaintContext& context) const
{
    // Fill and border come from the same role, read with and without the border flag. The
    // rectangle is drawn when either is non-zero, and the context further skips any colour with a
    // zero top byte.
    std::uint32_t const fill = cache.getColor(role, false, m_colourIndex);
    std::uint32_t const border = cache.getColor(role, true, m_colourIndex);
    if (fill != 0 || border != 0)
        context.drawFillRect(rect, fill, border);
    // Only the background role carries a picture; other roles stop after the rectangle.
    if (role != DrawingCache::eBackground)
        return;
    // The picture is resolved at the context's backing scale, so a variant for that scale is
    // loaded on first use.
    UIA::Picture const* picture = cache.getPicture().resolve(context.getBackingScaleFactor());
    if (!picture)
        return;
    context.drawPictureImpl(pictureRect(widget, cache, rect), picture,
                            animationIndex(widget, cache.getAnimationIndex()), kCombineCopy);
}

void PanelDrawer::drawDyeMask(Widget const& widget, GP::Rect const& rect, PaintContext& context) const
{
    if (DrawingCache const* cache = getDrawingCache(widget))
        drawDyeMask(widget, *cache, rect, context);
}

void PanelDrawer::drawDyeMask(Widget const& widget, DrawingCache const& cache, GP::Rect const& rect,
                              PaintContext& context) const
{
    LazyPicture const& mask = cache.getDyeMaskPicture();
    // An empty mask draws nothing, and the dye colour is then never looked up.
    if (mask.empty())
        return;
    context.dyeUsingStretchedAlphaMask(pictureRect(widget, cache, rect),
                                       cache.getColor(DrawingCache::eDye, false, m_colourIndex), mask,
                                       animationIndex(widget, cache.getDyeMaskAnimationIndex()));
}

void PanelDrawer::drawTextItem(Widget const& widget, std::string const& text, PaintContext& context,
                               eTextRotation rotation) const
{
    // Text without an explicit rectangle goes in the widget's margin box.
    drawTextItemInRect(widget, text, getInnerBox(widget), context, rotation);
}

void PanelDrawer::drawTextItemInRect(Widget const& widget, std::string const& text, GP::Rect const& rect,
                                     PaintContext& context, eTextRotation rotation) const
{
    DrawingCache const* cache = getDrawingCache(widget);
    if (!cache)
        return;
    // When the style sets no alignment, text is left-aligned horizontally and centred vertically;
    // the two values are ORed into one flag word.
    unsigned const alignment =
        unsigned(cache->getHorizontalAlignment(kAlignLeft)) | unsigned(cache->getVerticalAlignment(kAlignCenter));
    drawTextItemInRect(widget, text, rect, context, alignment, rotation);
}

void PanelDrawer::drawTextItemInRect(Widget const& widget, std::string const& text, GP::Rect const& rect,
                                     PaintContext& context, unsigned alignment, eTextRotation rotation) const
{
    DrawingCache const* cache = getDrawingCache(widget);
    if (!cache)
        return;
    std::uint32_t const colour = cache->getColor(DrawingCache::eForeground, false, m_colourIndex);
    // A zero foreground colour draws nothing.
    if (colour == 0)
        return;
    // The cache found above gives the font and the displacement: each lookup
    // of it is a search of the manager's table.
    UIA::Font const* font = cache->getFont();
    if (!font)
        return;
    float const scale = widget.getBackingScaleFactor();
    // The font is given the widget's scale before cropping, since cropping measures in device
    // pixels.
    font->setBackingScaleFactor(scale);
    GP::Point const displacement = cache->getTextDisplacement();
    // For example, a 120-wide rectangle with text displacement (10,0) leaves 110 logical pixels
    // for horizontal text.
    std::string const shown = getCroppedString(*font, scale, text, maxTextLength(rect, rotation, displacement));
    context.drawText(shown, rect.offsetBy(displacement.x, displacement.y), *font, colour, alignment, rotation);
}

int PanelDrawer::getMaxTextLength(Widget const& widget, GP::Rect const& rect, eTextRotation rotation) const
{
    DrawingCache const* cache = getDrawingCache(widget);
    // Without a cache the displacement is zero, so the room is the plain width or height.
    return maxTextLength(rect, rotation, cache ? cache->getTextDisplacement() : GP::Point());
}

std::string PanelDrawer::getCroppedString(UIA::Font const& font, float scale, std::string const& text,
                                          int maxLength) const
{
    // The logical length is converted to device pixels and rounded: 110 at scale 2 gives 220, and
    // 45 at scale 1.5 gives 67.5, which rounds to 68.
    int const device = int(std::lround(float(maxLength) * scale));
    // A set cropper hook takes precedence over the built-in string cropper.
    if (m_textCropper)
        return m_textCropper(text, font, device);
    return m_stringCropper.cropString(text, font, device);
}

UIA::Font const* PanelDrawer::getFont(Widget const& widget) const
{
    DrawingCache const* cache = getDrawingCache(widget);
    UIA::Font const* font = cache ? cache->getFont() : nullptr;
    // The scale is set on the object the cache points to, not on a copy.
    if (font)
        font->setBackingScaleFactor(widget.getBackingScaleFactor());
    return font;
}

int PanelDrawer::getHorizontalAlignmentOffset(Widget const& widget, std::string const& text,
                                              int availableWidth) const
{
    DrawingCache const* cache = getDrawingCache(widget);
    UIA::Font const* font = getFont(widget);
    // The result is 0 unless there is a cache, a font, and a render cache on that font.
    if (!cache || !font || !font->hasRenderCache())
        return 0;
    float const scale = widget.getBackingScaleFactor();
    auto const alignment = UIA::Font::eAlignment(cache->getHorizontalAlignment(kAlignLeft));
    // The width goes to device pixels and the font's offset comes back in logical pixels. For
    // example, width 100 at scale 2 is measured against 200, and a device offset of 41 returns
    // lround(20.5) = 21.
    int const device = font->getHorizontalAlignmentOffset(text.c_str(), alignment,
                                                          int(std::lround(float(availableWidth) * scale)));
    return int(std::lround(float(device) / scale));
}

} // namespace BV::BWL
