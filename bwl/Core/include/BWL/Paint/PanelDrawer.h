#pragma once
// The standard look of a widget, drawn from its stylesheet values: the
// background and border colours, the background picture (nine-slice
// stretched, one frame of its animation), the dye mask and one text with its
// alignment, displacement and cropping. Each widget type that shows the
// standard look keeps one drawer; the style values come from the widget's
// drawing cache, looked up at every drawing call, so a widget restyled or
// moved to another stylesheet is drawn with its current values.

#include "BWL/Paint/Canvas.h"
#include "BWL/Style/DrawingCache.h"
#include "GP/Rect.h"
#include "UIA/StringCropper.h"

#include <functional>
#include <string>

namespace BV::UIA {
class Font;
}

namespace BV::BWL {

class PaintContext;
class Widget;

class PanelDrawer
{
public:
    using eRole = DrawingCache::eRole;
    // May change the frame index of a picture or dye mask before it is drawn.
    using tAnimationIndexHook = std::function<unsigned(Widget const& widget, unsigned index)>;
    // Shortens a text to maxLength device pixels measured with the font (at
    // its current scale); replaces the string cropper when set.
    using tTextCropper = std::function<std::string(std::string const& text, UIA::Font const& font, int maxLength)>;

    // drawPanelRect over the whole widget with the background role, then
    // drawDyeMask over the same rectangle.
    void drawPanelItem(Widget const& widget, PaintContext& context) const;
    // The role's fill and border colours, then, for the background role, the
    // "picture" in rect (shrunk by the margins unless the picture includes
    // them, moved by the picture displacement).
    void drawPanelRect(Widget const& widget, GP::Rect const& rect, eRole role, PaintContext& context) const;
    // The "dye-mask-picture" filled with the dye colour, placed like the
    // picture; nothing without a mask.
    void drawDyeMask(Widget const& widget, GP::Rect const& rect, PaintContext& context) const;
    // The text in the widget's inner box.
    void drawTextItem(Widget const& widget, std::string const& text, PaintContext& context,
                      eTextRotation rotation) const;
    // The text in rect with the style's alignment (horizontal left and
    // vertical center when the stylesheet gives none).
    void drawTextItemInRect(Widget const& widget, std::string const& text, GP::Rect const& rect,
                            PaintContext& context, eTextRotation rotation) const;
    // The text in rect with the given alignment (eWidgetAlignment bits), in
    // the foreground colour (nothing when it is 0), cropped to the rectangle
    // less the text displacement and moved by it.
    void drawTextItemInRect(Widget const& widget, std::string const& text, GP::Rect const& rect,
                            PaintContext& context, unsigned alignment, eTextRotation rotation) const;

    // The logical length text may take in rect: its width less the text
    // displacement's x (horizontal text), its height less the displacement's
    // y (turned text), 0 for any other rotation. drawTextItemInRect crops
    // its text to this room.
    int getMaxTextLength(Widget const& widget, GP::Rect const& rect, eTextRotation rotation) const;
    // The text cropped to maxLength logical pixels (rounded to device pixels
    // at scale) by the cropping function, else by the string cropper; the
    // font must already be at that scale.
    std::string getCroppedString(UIA::Font const& font, float scale, std::string const& text, int maxLength) const;
    // The "font" that applies to the widget now, else the default font, at the
    // widget's backing scale factor; null before the toolkit started.
    UIA::Font const* getFont(Widget const& widget) const;
    // Where the first line of text starts within availableWidth under the
    // style's horizontal alignment, in logical pixels.
    int getHorizontalAlignmentOffset(Widget const& widget, std::string const& text, int availableWidth) const;
    // The widget's inner box in its own coordinates: (margin left, margin
    // top) to (width - margin right, height - margin bottom).
    static GP::Rect getInnerBox(Widget const& widget);
    // The widget's drawing cache (made when missing), or null before the
    // toolkit started.
    DrawingCache* getDrawingCache(Widget const& widget) const;

    unsigned long getColourIndex() const noexcept { return m_colourIndex; }
    void setColourIndex(unsigned long index) noexcept { m_colourIndex = index; }
    void setAnimationIndexHook(tAnimationIndexHook hook) { m_animationIndexHook = std::move(hook); }
    void setTextCropper(tTextCropper cropper) { m_textCropper = std::move(cropper); }
    UIA::StringCropper& getStringCropper() noexcept { return m_stringCropper; }
    UIA::StringCropper const& getStringCropper() const noexcept { return m_stringCropper; }

private:
    unsigned animationIndex(Widget const& widget, int index) const;
    // drawPanelRect and drawDyeMask with the widget's drawing cache already found.
    void drawPanelRect(Widget const& widget, DrawingCache const& cache, GP::Rect const& rect, eRole role,
                       PaintContext& context) const;
    void drawDyeMask(Widget const& widget, DrawingCache const& cache, GP::Rect const& rect,
                     PaintContext& context) const;
    // rect shrunk by the margins (unless the picture includes them) and moved
    // by the picture displacement.
    static GP::Rect pictureRect(Widget const& widget, DrawingCache const& cache, GP::Rect const& rect);

    unsigned long m_colourIndex = 0;
    tAnimationIndexHook m_animationIndexHook;
    tTextCropper m_textCropper;
    UIA::StringCropper m_stringCropper;
};

} // namespace BV::BWL
