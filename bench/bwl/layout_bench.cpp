// The cost of laying out a tree of 1,110 widgets (bars of bars of boxes):
// the first layout, and the layout after one change, which should touch only
// the changed widget, its arranging parent and the siblings it moves.

#include "BWL/Layout/Bar.h"
#include "BWL/Tree/Pane.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace BV;

namespace {

class Box : public BWL::WidgetTemplate<Box>
{
public:
    bv::symbol getClass() const override { return bv::symbol("Box"); }
};

struct Window
{
    BWL::Pane pane;
    std::vector<std::shared_ptr<Box>> boxes;
    std::shared_ptr<BWL::Bar> root = std::make_shared<BWL::Bar>();

    Window()
    {
        pane.setSize({1000, 800});
        for (int r = 0; r < 10; ++r) {
            auto row = std::make_shared<BWL::Bar>();
            row->setAlignment(BWL::kAlignRight);
            row->setSpacing(2);
            row->styleBreadthMax();
            root->insertChildWidget(row, "row");
            for (int c = 0; c < 10; ++c) {
                auto column = std::make_shared<BWL::Bar>();
                column->setMargin(BWL::Margin::all(1));
                column->setSize({90, 0});
                row->insertChildWidget(column, "column");
                for (int i = 0; i < 10; ++i) {
                    auto box = std::make_shared<Box>();
                    box->setSize({0, 6});
                    column->insertChildWidget(box, "box");
                    boxes.push_back(box);
                }
            }
        }
    }
    void layOut()
    {
        GP::Region region;
        pane.update(region);
        benchmark::DoNotOptimize(region);
    }
};

void firstLayout(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>();
        state.ResumeTiming();
        w->pane.setRoot(w->root, "root");
        w->layOut();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}

void relayoutAfterAttribute(benchmark::State& state)
{
    Window w;
    w.pane.setRoot(w.root, "root");
    w.layOut();
    bv::symbol const name("state");
    int i = 0;
    for (auto _ : state) {
        w.boxes[500]->setAttribute(name, (++i & 1) ? "ok" : "fail");
        w.layOut();
    }
}

void relayoutAfterResize(benchmark::State& state)
{
    Window w;
    w.pane.setRoot(w.root, "root");
    w.layOut();
    int i = 0;
    for (auto _ : state) {
        // One box grows or shrinks: its column re-arranges, the row's breadth
        // and the root's arrangement follow.
        w.boxes[505]->setSize({88, (++i & 1) ? 12 : 6});
        w.layOut();
    }
}

} // namespace

BENCHMARK(firstLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(relayoutAfterAttribute)->Unit(benchmark::kMicrosecond);
BENCHMARK(relayoutAfterResize)->Unit(benchmark::kMicrosecond);
