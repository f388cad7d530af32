#pragma once
// Widgets for layout tables: a box of a given size, bars, and a plain pane
// that lays a tree out.

#include "BWL/Layout/Bar.h"
#include "BWL/Skin/Lib.h"
#include "BWL/Tree/Pane.h"
#include "BWL/Tree/WidgetTemplate.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace layouttest {

using namespace BV;
using BWL::Bar;
using BWL::Margin;
using BWL::Widget;

// Counts what layout calls on it.
template<class Base>
class Counting : public Base
{
public:
    void onAlign() override
    {
        ++aligns;
        Base::onAlign();
    }
    void onStyleSheetChanged() override
    {
        ++restyles;
        Base::onStyleSheetChanged();
    }
    void onChildsAligned() override
    {
        ++childsAligned;
        Base::onChildsAligned();
    }
    int aligns = 0;
    int restyles = 0;
    int childsAligned = 0;
};

class BoxBase : public BWL::WidgetTemplate<BoxBase>
{
public:
    bv::symbol getClass() const override { return bv::symbol("Box"); }
};
using Box = Counting<BoxBase>;
using CountingBar = Counting<Bar>;

inline std::shared_ptr<Box> box(GP::Point size, Margin outer = {})
{
    auto b = std::make_shared<Box>();
    b->setSize(size);
    b->setOuterMargin(outer);
    return b;
}

inline std::shared_ptr<CountingBar> bar(BWL::eWidgetAlignment alignment, Margin margin = {}, int spacing = 0)
{
    auto b = std::make_shared<CountingBar>();
    b->setAlignment(alignment);
    b->setMargin(margin);
    b->setSpacing(spacing);
    return b;
}

template<class W>
std::shared_ptr<W> add(Widget& parent, char const* name, std::shared_ptr<W> child)
{
    parent.insertChildWidget(child, name);
    return child;
}

// The widget of that name in the tree, or null.
inline Widget* find(Widget& w, std::string const& name)
{
    if (w.getName().string() == name)
        return &w;
    for (auto const& child : w.getChildren())
        if (Widget* found = find(*child, name))
            return found;
    return nullptr;
}

class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { BWL::Lib::init(); }
    void TearDown() override
    {
        pane.reset();
        BWL::Lib::deInit();
    }
    // Makes w the root of a pane of that size and lays it out.
    GP::Region layOut(std::shared_ptr<Widget> const& root, GP::Point paneSize)
    {
        pane = std::make_unique<BWL::Pane>();
        pane->setSize(paneSize);
        pane->setRoot(root, "root");
        return update();
    }
    GP::Region update()
    {
        GP::Region region;
        pane->update(region);
        return region;
    }

    std::unique_ptr<BWL::Pane> pane;
};

} // namespace layouttest
