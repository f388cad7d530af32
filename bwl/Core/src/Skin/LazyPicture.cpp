/*
 * Holds pictures by backing scale: either one given up front as the scale-1 picture, or pictures
 * made on demand by a shared loader. resolve returns a stored picture for the exact scale,
 * otherwise asks the loader and stores the result, and falls back to the scale-1 picture when a
 * scale has no variant.
 */
#include "BWL/Skin/LazyPicture.h"

#include "UIA/Picture.h"

namespace BV::BWL {

LazyPicture::LazyPicture(std::shared_ptr<UIA::Picture const> picture)
{
    if (picture)
        m_pictures.emplace(1.0f, std::move(picture));
}

LazyPicture::LazyPicture(tLoader loader)
{
    if (loader)
        m_loader = std::make_shared<tLoader const>(std::move(loader));
}

UIA::Picture const* LazyPicture::resolve(float scale) const
{
    // Scales are map keys compared exactly, so 2.0 and 1.999 are separate entries.
    if (auto found = m_pictures.find(scale); found != m_pictures.end())
        return found->second.get();

    auto const atScaleOne = [this]() -> UIA::Picture const* {
        if (auto found = m_pictures.find(1.0f); found != m_pictures.end())
            return found->second.get();
        if (!m_loader)
            return nullptr;
        auto picture = (*m_loader)(1.0f);
        if (!picture)
            return nullptr;
        return m_pictures.emplace(1.0f, std::move(picture)).first->second.get();
    };
    // Without a loader only a picture stored at scale 1 can stand in.
    if (!m_loader)
        return atScaleOne();
    if (auto picture = (*m_loader)(scale))
        return m_pictures.emplace(scale, std::move(picture)).first->second.get();
    // A missing high-resolution variant: the plain picture stands in. At
    // scale 1 the loader has just failed for exactly that picture.
    return scale == 1.0f ? nullptr : atScaleOne();
}

} // namespace BV::BWL
