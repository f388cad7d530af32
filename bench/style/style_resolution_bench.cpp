// Style resolution for a tree of 1,000 widgets under a sheet of 2,000 rules,
// every property painting reads:
// - cold: with empty caches, the static matches computed, each widget's
//   drawing cache built and every slot read;
// - warm: again, with every cache in place: the slot reads alone, which is
//   what each later paint costs;
// - restyle: the drawing caches built again with the static matches cached
//   (attribute conditions are evaluated on every build): what a change of
//   attribute costs each widget it restyles;
// and one layout after an attribute change.

#include "BWL/Layout/Bar.h"
#include "BWL/Skin/Lib.h"
#include "BWL/Style/DrawingCache.h"
#include "BWL/Style/StyleSheet.h"
#include "BWL/Style/StyleSheetManager.h"
#include "BWL/Tree/Pane.h"
#include "BWL/Tree/WidgetTemplate.h"
#include "GP/Region.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace BV;
using namespace BV::BWL;

constexpr int kRules = 2000;

class Node : public WidgetTemplate<Node>
{
public:
    explicit Node(char const* type) : m_type(type) {}
    bv::symbol getClass() const override { return m_type; }

private:
    bv::symbol m_type;
};

// A row of widgets: a Bar that arranges them side by side.
class Panel : public Bar
{
public:
    Panel() { setAlignment(kAlignRight); }
    bv::symbol getClass() const override
    {
        static bv::symbol const s_name("Panel");
        return s_name;
    }
};

char const* const kTypes[] = {"Bar", "Panel", "Label", "Button", "TextPanel<Label>"};

// Rules of every selector form on types, classes, ids, attributes, states and
// ancestors, most of them matching some widget of the tree.
std::string sheetText()
{
    std::string text;
    for (int i = 0; i < kRules; ++i) {
        char const* type = kTypes[i % 5];
        std::string selector;
        switch (i % 6) {
        case 0:
            selector = fmt::format("{}.Group{}", type, i % 10);
            break;
        case 1:
            selector = fmt::format("Bar.Group{} {}", i % 10, type);
            break;
        case 2:
            selector = fmt::format("Panel::{}#item{}", type, i % 1000);
            break;
        case 3:
            selector = fmt::format("{}[state={}]:over", type, i % 3 ? "on" : "off");
            break;
        case 4:
            selector = fmt::format("Bar Bar::Panel.Row{} {}:!enabled", i % 10, type);
            break;
        default:
            selector = fmt::format("*[level^=w{}] {}:down", i % 4, type);
            break;
        }
        text += fmt::format("{} {{ background-color: rgb({}, {}, {}); foreground-color: #{:06X}; margin: {}; "
                            "min-width: {}; horizontal-alignment: {}; animation-index: {}; }}\n",
                            selector, i % 256, (i * 7) % 256, (i * 13) % 256, i * 2654435761u % 0xFFFFFF, i % 5,
                            10 + i % 40, i % 2 ? "left" : "right", i % 4);
    }
    return text;
}

// Window > 10 bars (columns) > 10 panels (rows) each > 9 widgets each: 1,011
// widgets, arranged by the bars.
struct tWorld
{
    tWorld()
    {
        Lib::init();
        StyleSheetManager::get()->getCurrent().createDirect(sheetText());
        pane = std::make_unique<Pane>();
        pane->setSize({1000, 1000});
        auto root = std::make_shared<Bar>();
        root->setAlignment(kAlignRight);
        pane->setRoot(root, "root");
        all.push_back(root.get());
        int item = 0;
        for (int b = 0; b < 10; ++b) {
            auto bar = std::make_shared<Bar>();
            bar->setStyle(fmt::format("Group{}", b));
            bar->setAttribute(bv::symbol("level"), fmt::format("w{}", b % 4));
            root->insertChildWidget(bar, fmt::format("bar{}", b));
            all.push_back(bar.get());
            for (int p = 0; p < 10; ++p) {
                auto panel = std::make_shared<Panel>();
                panel->setStyle(fmt::format("Row{}", p));
                bar->insertChildWidget(panel, fmt::format("panel{}", p));
                all.push_back(panel.get());
                for (int w = 0; w < 9; ++w) {
                    auto widget = std::make_shared<Node>(kTypes[2 + w % 3]);
                    widget->setAttribute(bv::symbol("state"), w % 2 ? "on" : "off");
                    panel->insertChildWidget(widget, fmt::format("item{}", item++ % 1000));
                    all.push_back(widget.get());
                }
            }
        }
        GP::Region region;
        pane->update(region);
    }
    ~tWorld()
    {
        all.clear();
        pane.reset();
        Lib::deInit();
    }

    std::unique_ptr<Pane> pane;
    std::vector<Widget*> all;
};

tWorld& world()
{
    static tWorld s_world;
    return s_world;
}

// Every slot painting reads.
std::uint64_t readSlots(DrawingCache const& cache)
{
    std::uint64_t sum = 0;
    for (unsigned role = 0; role < DrawingCache::eRoleCount; ++role)
        sum += cache.getColor(DrawingCache::eRole(role));
    sum += reinterpret_cast<std::uintptr_t>(cache.getFont()) & 1;
    sum += std::uint64_t(cache.getHorizontalAlignment() + cache.getVerticalAlignment());
    sum += cache.getPicture().empty() + cache.getDyeMaskPicture().empty();
    sum += std::uint64_t(cache.getAnimationIndex() + cache.getDyeMaskAnimationIndex());
    sum += std::uint64_t(cache.getPictureDisplacement().x + cache.getTextDisplacement().y);
    sum += cache.getPictureIncludesMargin();
    return sum;
}

// The time of one iteration divided among the widgets.
void countPerWidget(benchmark::State& state, std::size_t widgets)
{
    state.counters["per_widget_us"] = benchmark::Counter(
        double(widgets), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void resolveAll(benchmark::State& state, bool cold)
{
    tWorld& w = world();
    StyleSheetManager& manager = *StyleSheetManager::get();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            manager.getCurrent().clearPropertyCache();
            state.ResumeTiming();
        }
        std::uint64_t sum = 0;
        for (Widget* widget : w.all) {
            DrawingCache& cache = manager.getDrawingCache(*widget);
            cache.rebuildCache();
            sum += readSlots(cache);
        }
        benchmark::DoNotOptimize(sum);
    }
    countPerWidget(state, w.all.size());
}

void BM_resolve_cold(benchmark::State& state)
{
    resolveAll(state, true);
}

void BM_restyle(benchmark::State& state)
{
    resolveAll(state, false);
}

void BM_resolve_warm(benchmark::State& state)
{
    tWorld& w = world();
    StyleSheetManager& manager = *StyleSheetManager::get();
    std::vector<DrawingCache*> caches;
    for (Widget* widget : w.all)
        caches.push_back(&manager.getDrawingCache(*widget));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (DrawingCache* cache : caches)
            sum += readSlots(*cache);
        benchmark::DoNotOptimize(sum);
    }
    countPerWidget(state, w.all.size());
}

void BM_relayout_after_attribute_change(benchmark::State& state)
{
    tWorld& w = world();
    Widget* bar = w.all[1]; // a bar with 100 widgets below it
    int flip = 0;
    for (auto _ : state) {
        bar->setAttribute(bv::symbol("level"), (++flip & 1) ? "x" : "w0");
        GP::Region region;
        w.pane->update(region);
        benchmark::DoNotOptimize(region);
    }
}

BENCHMARK(BM_resolve_cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resolve_warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_restyle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_relayout_after_attribute_change)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("tree: %zu widgets; sheet: %d rules\n", world().all.size(), kRules);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
