#pragma once
// A text field that receives composed text (set on the window by the
// toolkit while it has the focus). Ranges count UTF-16 units; no range is
// start -1, length 0.

#include "GP/Rect.h"

namespace BV::UIA {

class TextInputBase
{
public:
    struct tRange
    {
        int start = -1;
        int length = 0;
        bool isEmpty() const noexcept { return start < 0 || length <= 0; }
    };

    virtual ~TextInputBase() = default;
    virtual tRange getMarkedRange() const = 0;
    virtual tRange getSelectedRange() const = 0;
    // The rectangle of a character range in view coordinates.
    virtual GP::Rect getRectForRange(tRange range) const = 0;
    // Replaces the marked range; no range drops the composition.
    virtual void setMarkedRange(tRange range) = 0;
    virtual void selectAll() = 0;
};

} // namespace BV::UIA
