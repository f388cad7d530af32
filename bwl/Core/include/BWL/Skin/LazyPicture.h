#pragma once
// A skin picture that is loaded on first use, once per display scale factor.
// The loader (from ManagerContainer::getImage) turns a scale into the
// picture of that scale; when a scale's picture is missing, the picture of
// scale 1 stands in for it.

#include <functional>
#include <map>
#include <memory>

namespace BV::UIA {
class Picture;
}

namespace BV::BWL {

class LazyPicture
{
public:
    using tLoader = std::function<std::shared_ptr<UIA::Picture const>(float scale)>;

    // Empty: resolves to nothing.
    LazyPicture() = default;
    // The picture at scale 1.0, without a loader.
    explicit LazyPicture(std::shared_ptr<UIA::Picture const> picture);
    explicit LazyPicture(tLoader loader);

    // The picture for the scale: one already stored for exactly that scale;
    // else the loader's, stored under the scale; else the one of scale 1.0
    // (loaded and stored when needed). Null when there is none.
    UIA::Picture const* resolve(float scale) const;

    // Neither a loader nor a picture.
    bool empty() const noexcept { return !m_loader && m_pictures.empty(); }
    bool hasLoader() const noexcept { return static_cast<bool>(m_loader); }

private:
    // Copies share the loader and copy the pictures loaded so far.
    std::shared_ptr<tLoader const> m_loader;
    // Loading is drawing state of a const picture reference.
    mutable std::map<float, std::shared_ptr<UIA::Picture const>> m_pictures;
};

} // namespace BV::BWL
