#pragma once
// Controls on a plain pane, styled by a stylesheet given as text, with the
// platform layer and the toolkit started as a program starts them. The
// program's resource folder is a temporary one whose skin holds the pictures
// a test writes. Texts are
// measured with the default font linked into the program (DejaVu Sans, 12
// pixels), so results do not depend on the machine's fonts.

#include "../Skin/TgaFile.h"
#include "../Tree/Probe.h"

#include "BWL/Skin/ManagerContainer.h"
#include "GP/Bundle.h"
#include "TempDir.h"
#include "BWL/Style/StyleSheetManager.h"
#include "BWL/Tree/Pane.h"
#include "UIA/Font.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace bwltest {

// A position and a size.
struct Placement
{
    int x, y, w, h;
};

// A container that leaves its children where they were put.
class Holder : public BWL::WidgetTemplate<Holder>
{
public:
    bv::symbol getClass() const override { return bv::symbol("Holder"); }
};

class ControlsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        boost::filesystem::create_directories(m_bundle / "skin" / "pictures");
        GP::Bundle::overrideMain(m_bundle);
        ASSERT_TRUE(module.create());
        pane = std::make_unique<BWL::Pane>();
        pane->setSize({300, 200});
        root = std::make_shared<Holder>();
        pane->setRoot(root, "root");
    }
    void TearDown() override
    {
        pane.reset();
        root.reset();
        module.deInit(module.isInitialised());
        GP::Bundle::overrideMain(std::nullopt);
    }

    // A picture of the skin, w x h pixels of 0xAARRGGBB computed per pixel.
    void writePicture(std::string const& name, int w, int h, std::function<std::uint32_t(int, int)> const& pixel)
    {
        std::ofstream((m_bundle / "skin" / "pictures" / name).string(), std::ios::binary)
            << BWL::test::tgaFile(w, h, pixel);
    }

    // Replaces the current stylesheet's rules; the tree is styled again.
    void useSheet(std::string const& text)
    {
        ASSERT_TRUE(BWL::StyleSheetManager::get()->getCurrent().createDirect(text)) << text;
        pane->setStyleSheet(nullptr);
        if (root)
            markStyleChanged(*root);
    }
    static void markStyleChanged(BWL::Widget& widget)
    {
        widget.setStyleSheetChanged();
        for (auto const& child : widget.getChildren())
            markStyleChanged(*child);
    }
    // Layout and the collected region.
    GP::Region update()
    {
        GP::Region region;
        pane->update(region);
        return region;
    }
    // Inserts the widget at the position with the size.
    template<class W>
    std::shared_ptr<W> place(std::shared_ptr<W> widget, std::string const& name, Placement at)
    {
        widget->setPos({at.x, at.y});
        widget->setSize({at.w, at.h});
        root->insertChildWidget(widget, name);
        return widget;
    }

    // The default font at the scale.
    static UIA::Font const& defaultFont(float scale = 1.0f)
    {
        BWL::ManagerContainer* container = BWL::ManagerContainer::get();
        UIA::Font const* font = container->getFont(container->getDefaultFontData());
        font->setBackingScaleFactor(scale);
        return *font;
    }
    // The logical width of text in the default font at the scale.
    static int widthOf(std::string const& text, float scale = 1.0f)
    {
        return int(std::lround(float(defaultFont(scale).getStringWidth(text.c_str())) / scale));
    }
    static int lineHeight(float scale = 1.0f)
    {
        return int(std::lround(float(defaultFont(scale).getCharHeight()) / scale));
    }

    testsupport::TempDir const m_bundleDir{"controls"};
    boost::filesystem::path const m_bundle = m_bundleDir.boostPath();
    TreeModule module;
    std::unique_ptr<BWL::Pane> pane;
    std::shared_ptr<Holder> root;
};

} // namespace bwltest
