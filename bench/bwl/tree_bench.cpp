// The cost of one mouse event in a pane: finding the widget under the mouse
// and sending it its codes, as the tree grows flat, bushy or deep.

#include "BWL/Tree/Pane.h"
#include "BWL/Tree/WidgetTemplate.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace BV;

namespace {

class Cell : public BWL::WidgetTemplate<Cell>
{
public:
    bv::symbol getClass() const override { return bv::symbol("Cell"); }
    void onMouse(unsigned, UIA::MouseEventData*) override { ++events; }
    long events = 0;
};

std::shared_ptr<Cell> cell(BWL::Widget& parent, GP::Rect r)
{
    auto c = std::make_shared<Cell>();
    c->setPos(r.topLeft());
    c->setSize(r.size());
    parent.insertChildWidget(c, "cell");
    return c;
}

enum eShape
{
    kFlat,  // every widget a child of the root, in a grid
    kBushy, // ten children a level
    kDeep,  // a chain, each widget inside the one before
};

struct Tree
{
    BWL::Pane pane;
    std::shared_ptr<Cell> root = std::make_shared<Cell>();
    GP::Point target; // a point over a leaf in the middle of the tree
    int widgets = 1;
};

// Ten columns in parent, each split again down to depth; the target lies
// in the sixth column at every level.
void grow(Tree& t, BWL::Widget& parent, int depth, GP::Point at, bool onPath)
{
    int const w = parent.getSize().x / 10;
    for (int i = 0; i < 10; ++i) {
        auto c = cell(parent, GP::Rect(i * w, 0, (i + 1) * w, parent.getSize().y));
        ++t.widgets;
        GP::Point const pos = at + GP::Point(i * w, 0);
        if (depth > 1)
            grow(t, *c, depth - 1, pos, onPath && i == 5);
        else if (onPath && i == 5)
            t.target = pos + GP::Point(w / 2, parent.getSize().y / 2);
    }
}

std::unique_ptr<Tree> build(eShape shape, int n)
{
    auto t = std::make_unique<Tree>();
    switch (shape) {
    case kFlat: {
        int const columns = 100, rows = (n + columns - 1) / columns;
        t->pane.setSize({columns * 8, rows * 8});
        t->pane.setRoot(t->root, "root");
        for (int i = 0; i < n; ++i)
            cell(*t->root, GP::Rect::fromPosSize({(i % columns) * 8, (i / columns) * 8}, {8, 8}));
        t->widgets += n;
        t->target = GP::Point((n / 2 % columns) * 8 + 4, (n / 2 / columns) * 8 + 4);
        break;
    }
    case kBushy: {
        int depth = 0, width = 4;
        for (int m = 1; m < n; m *= 10) {
            ++depth;
            width *= 10;
        }
        t->pane.setSize({width, 40});
        t->pane.setRoot(t->root, "root");
        grow(*t, *t->root, depth, GP::Point(), true);
        break;
    }
    case kDeep: {
        t->pane.setSize({100, 100});
        t->pane.setRoot(t->root, "root");
        BWL::Widget* parent = t->root.get();
        for (int i = 1; i < n; ++i) {
            parent = cell(*parent, GP::Rect(0, 0, 100, 100)).get();
            ++t->widgets;
        }
        t->target = GP::Point(50, 50);
        break;
    }
    }
    GP::Region region;
    t->pane.update(region);
    return t;
}

void move(benchmark::State& state, eShape shape)
{
    auto t = build(shape, int(state.range(0)));
    UIA::MouseEventData data;
    data.position = t->target;
    for (auto _ : state)
        t->pane.onEvent(UIA::kEventMouseMove, &data);
    state.counters["widgets"] = t->widgets;
    state.SetItemsProcessed(state.iterations());
}

void click(benchmark::State& state, eShape shape)
{
    auto t = build(shape, int(state.range(0)));
    UIA::MouseButtonEventData press;
    press.position = t->target;
    press.button = UIA::kMouseButtonLeft;
    UIA::MouseButtonEventData release = press;
    release.state = UIA::kMouseButtonReleased;
    for (auto _ : state) {
        t->pane.onEvent(UIA::kEventMouseButton, &press);
        t->pane.onEvent(UIA::kEventMouseButton, &release);
    }
    state.counters["widgets"] = t->widgets;
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(move, flat, kFlat)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK_CAPTURE(move, bushy, kBushy)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK_CAPTURE(move, deep, kDeep)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK_CAPTURE(click, flat, kFlat)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK_CAPTURE(click, bushy, kBushy)->RangeMultiplier(10)->Range(100, 10000);
BENCHMARK_CAPTURE(click, deep, kDeep)->RangeMultiplier(10)->Range(100, 10000);
