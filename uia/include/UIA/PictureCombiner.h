#pragma once
// Drawing one picture into another: the combiner functors (how a source pixel
// meets a destination pixel) and the combiner that applies one to blocks,
// tiles, animation frames and nine-slice stretching.
//
// Included by UIA/Picture.h; include that one.

#include "GP/Rect.h"

#include <cstdint>

namespace BV::UIA {

class Picture;

namespace PictureCombinerFunctors {

// The copy arithmetic of Picture::copyAreaUC: rows of a source without alpha
// channel are copied verbatim; otherwise the legacy copy (when either picture
// uses legacy compositing) or source-over compositing.
struct CopySource
{
    void operator()(std::uint32_t* dst, std::uint32_t const* src, int n, Picture const& dstPicture,
                    Picture const& srcPicture) const;
};

// The source's colour weighted by its alpha times the destination's alpha; the
// destination's alpha stays.
struct BlendUsingAlpha
{
    void operator()(std::uint32_t* dst, std::uint32_t const* src, int n, Picture const& dstPicture,
                    Picture const& srcPicture) const;
};

// The dye colour through the source's alpha (a mask) times the dye's alpha; the
// destination's alpha stays.
struct DyeUsingAlphaMask
{
    DyeUsingAlphaMask() = default;
    explicit DyeUsingAlphaMask(std::uint32_t dye) noexcept : m_dye(dye) {}
    void operator()(std::uint32_t* dst, std::uint32_t const* src, int n, Picture const& dstPicture,
                    Picture const& srcPicture) const;

    std::uint32_t m_dye = 0;
};

} // namespace PictureCombinerFunctors

template<class Functor>
class PictureCombiner
{
public:
    explicit PictureCombiner(Picture& destination, Functor functor = Functor()) noexcept
        : m_destination(destination), m_functor(functor)
    {}
    virtual ~PictureCombiner() = default;

    // Applies the functor to the w x h block at local (x, y) of the
    // destination, reading src from its pixel (sx, sy) onwards. With an active
    // clip negative w or h extend the block left or up, and the block is cut
    // to the clip (the source position moves with the cut). Never reads outside
    // src nor writes outside the destination.
    void combine(int x, int y, int w, int h, Picture const& src, int sx, int sy);
    // Fills the block with copies of the source rectangle (sx, sy, sw, sh) laid
    // edge to edge from (x, y); clipping keeps the tile phase.
    void combineAndRepeatSource(int x, int y, int w, int h, Picture const& src, int sx, int sy, int sw,
                                int sh);
    // Frame `frame` of src (or the part sourceRect of it) 1:1 at (x, y).
    void combineApplySourceAnimations(int x, int y, Picture const& src, unsigned frame,
                                      GP::Rect const* sourceRect);
    // Frame `frame` of src into dst: 1:1 at dst's top-left for a picture that
    // is not resizable, nine-slice (corners 1:1, edges and centre tiled)
    // otherwise; clipped to clip when given.
    void combineStretchedApplySourceAnimation(GP::Rect const& dst, Picture const& src, unsigned frame,
                                              GP::Rect const* clip);

private:
    friend class Picture; // copyAreaUC is the unclipped copy of one block

    // The functor over the w x h block at (x, y), which lies inside the
    // destination, reading src from (sx, sy); no clipping.
    void applyBlock(int x, int y, int w, int h, Picture const& src, int sx, int sy);

    Picture& m_destination;
    Functor m_functor;
};

extern template class PictureCombiner<PictureCombinerFunctors::CopySource>;
extern template class PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>;
extern template class PictureCombiner<PictureCombinerFunctors::DyeUsingAlphaMask>;

} // namespace BV::UIA
