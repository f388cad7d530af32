#pragma once
// A widget that paints a filled and outlined box through its paint context,
// and the expected picture of a scene of such boxes.

#include "../Tree/Probe.h"
#include "PixelCheck.h"

#include "BWL/Paint/BackgroundDrawingCanvas.h"
#include "BWL/Paint/PaintContext.h"
#include "BWL/Tree/Pane.h"
#include "BWL/Tree/WidgetTemplate.h"

#include <gtest/gtest.h>

#include <vector>

namespace bwltest {

// Fills its rectangle and outlines it, counting its paints.
class Box : public BWL::WidgetTemplate<Box>
{
public:
    Box(std::uint32_t fill, std::uint32_t border) : m_fill(fill), m_border(border)
    {
        setPainter([](Box const& box, BWL::PaintContext& context) {
            ++box.paints;
            box.modes.push_back(context.getMode());
            GP::Point const size = box.getSize();
            context.drawFillRect(GP::Rect(0, 0, size.x, size.y), box.m_fill, box.m_border);
        });
    }
    bv::symbol getClass() const override { return bv::symbol("Box"); }
    void onPostPaintAlign() override { ++postPaintAligns; }

    std::uint32_t m_fill;
    std::uint32_t m_border;
    mutable int paints = 0;
    mutable std::vector<int> modes;
    int postPaintAligns = 0;
};

// A position and a size.
struct XYWH
{
    int x, y, w, h;
};

// A box placed by hand inside parent.
inline std::shared_ptr<Box> addBox(BWL::Widget& parent, std::string const& name, XYWH at, std::uint32_t fill,
                                   std::uint32_t border = 0)
{
    auto box = std::make_shared<Box>(fill, border);
    box->setPos({at.x, at.y});
    box->setSize({at.w, at.h});
    parent.insertChildWidget(box, name);
    return box;
}

// What opaque boxes painted in order show, per logical pixel: each layer
// is a box's window rectangle, seen through its clip rectangle.
struct Scene
{
    struct tLayer
    {
        GP::Rect rect;
        GP::Rect clip;
        std::uint32_t fill;
        std::uint32_t border;
    };
    std::vector<tLayer> layers;
    std::uint32_t background = 0;

    void add(BWL::Widget const& widget, std::uint32_t fill, std::uint32_t border = 0)
    {
        layers.push_back({widget.getWindowRect(), widget.getClipRect(), fill, border});
    }
    std::uint32_t at(GP::Point p) const
    {
        std::uint32_t colour = background;
        for (tLayer const& layer : layers) {
            if (!layer.clip.contains(p) || !layer.rect.contains(p))
                continue;
            GP::Rect const& r = layer.rect;
            bool const edge = p.x == r.left || p.y == r.top || p.x == r.right - 1 || p.y == r.bottom - 1;
            if (edge && (layer.border >> 24))
                colour = layer.border;
            else if (layer.fill >> 24)
                colour = layer.fill;
        }
        return colour;
    }
    // Device pixel (x, y) at an integer scale.
    PixelFunction atScale(int scale) const
    {
        return [this, scale](int x, int y) { return at({x / scale, y / scale}); };
    }
};

// The started toolkit and a pane of its own, with a canvas.
class PaneFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(module.create()); }
    void TearDown() override
    {
        pane.reset();
        module.deInit(module.isInitialised());
    }

    // A pane of the size with a root box; laid out.
    void makePane(GP::Point size, std::uint32_t rootFill)
    {
        pane = std::make_unique<BWL::Pane>();
        pane->setSize(size);
        root = std::make_shared<Box>(rootFill, 0);
        pane->setRoot(root, "root");
    }
    // Layout and the collected region.
    GP::Region update()
    {
        GP::Region region;
        pane->update(region);
        return region;
    }
    void makeCanvas(float scale, std::uint32_t colour)
    {
        canvas.setBackingScaleFactor(scale);
        canvas.onSize(pane->getSize());
        canvas.clear(colour);
    }

    TreeModule module;
    std::unique_ptr<BWL::Pane> pane;
    std::shared_ptr<Box> root;
    BWL::BackgroundDrawingCanvas canvas;
};

} // namespace bwltest
