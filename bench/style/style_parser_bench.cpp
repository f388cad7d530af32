// Parsing a generated sheet of 2,000 rules with the toolkit's stylesheet
// parser, and the same rules written as GTK CSS with GTK 3's own parser
// (gtk_css_provider_load_from_data): the same selectors (type, class, id,
// states, descendant and child relations), colours and sizes, with the
// property names GTK knows.

#include "../common/TimeKeepingReporter.h"
#include "BWL/Style/StyleParser2.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fmt/format.h>
#include <gtk/gtk.h>
#include <map>
#include <string>

namespace {

// Both sheets hold this many rules; BM_parse_BWL checks that its parser yields exactly this count.
constexpr int kRules = 2000;

struct tSheets
{
    std::string ours;
    std::string gtk;
};

tSheets const& sheets()
{
    // The lambda runs once, on the first call, so building the sheets is never timed in a
    // benchmark loop.
    static tSheets const s_sheets = [] {
        static char const* const kTypes[] = {"Bar", "Button", "Label", "Panel", "TextPanel"};
        // (ours, GTK's) state words
        static char const* const kStates[][2] = {{"", ""}, {":over", ":hover"}, {":down", ":active"},
                                                 {":focus", ":focus"}, {":!enabled", ":disabled"}};
        tSheets s;
        s.ours = "// generated\n@define $gap 4;\n";
        s.gtk = "/* generated */\n";
        for (int i = 0; i < kRules; ++i) {
            // Type and state share the index i % 5, so each type always has the same state. For
            // example, i = 7 gives type "Label", parent kTypes[1] "Button" and state ":down" /
            // ":active".
            char const* const type = kTypes[i % 5];
            char const* const parent = kTypes[(i / 5) % 5];
            auto const& state = kStates[i % 5];
            // Each channel is kept in 0..255. For i = 7: r = 259 & 0xFF = 3, g = 637 & 0xFF = 125,
            // b = 371 & 0xFF = 115.
            unsigned const r = (i * 37) & 0xFF, g = (i * 91) & 0xFF, b = (i * 53) & 0xFF;
            // For i = 7, 7 % 3 is 1, so the relation is a plain descendant: "Button.Panel7
            // Label#item7".
            bool const child = (i % 3) == 0;
            // Selectors: "Parent.PanelN Type#idI:state, Type.TitleM" with a
            // child relation in every third rule.
            std::string const first = fmt::format("{}.Panel{}{}{}#item{}", parent, i % 37, child ? " :: " : " ",
                                                  type, i);
            std::string const gtkFirst = fmt::format("{}.Panel{}{}{}#item{}", parent, i % 37, child ? " > " : " ",
                                                     type, i);
            // A doubled brace in a fmt pattern writes one literal brace. So with i = 7 the line
            // reads "Button.Panel7 Label#item7:down, Label.Title7 {".
            s.ours += fmt::format("{}{}, {}.Title{} {{\n", first, state[0], type, i % 11);
            s.gtk += fmt::format("{}{}, {}.Title{} {{\n", gtkFirst, state[1], type, i % 11);
            // The hex colour takes b, r, g in that order: for i = 7 it is #73037D.
            s.ours += fmt::format("    background-color: rgb({}, {}, {});\n    foreground-color: #{:02X}{:02X}{:02X};\n",
                                  r, g, b, b, r, g);
            s.gtk += fmt::format("    background-color: rgb({}, {}, {});\n    color: #{:02X}{:02X}{:02X};\n", r, g,
                                 b, b, r, g);
            s.ours += fmt::format("    margin: {};\n    min-width: {}px;\n    font-size: {}px;\n", i % 9, 20 + i % 50,
                                  10 + i % 8);
            // The GTK margin carries a px unit, while the toolkit's margin is a bare number.
            s.gtk += fmt::format("    margin: {}px;\n    min-width: {}px;\n    font-size: {}px;\n", i % 9,
                                 20 + i % 50, 10 + i % 8);
            s.ours += fmt::format("    background-border-color: rgba({}, {}, {}, 128);\n}}\n\n", g, b, r);
            // The alpha of 128 in the toolkit's sheet is written as 0.5 for GTK.
            s.gtk += fmt::format("    border-color: rgba({}, {}, {}, 0.5);\n}}\n\n", g, b, r);
        }
        return s;
    }();
    return s_sheets;
}

void BM_parse_BWL(benchmark::State& state)
{
    std::string const& text = sheets().ours;
    for (auto _ : state) {
        // A fresh parser in every pass means no rules carry over from the previous pass.
        BV::BWL::StyleParser2 parser;
        bool const ok = parser.processString(text);
        benchmark::DoNotOptimize(ok);
        // A rule with two selectors counts as one rule here, since exactly kRules rules are
        // expected.
        if (parser.getRules().size() != std::size_t(kRules) || !parser.getErrors().empty())
            state.SkipWithError("the generated sheet did not parse cleanly");
    }
    // Reporting bytes lets the benchmark report throughput as well as time.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

int s_gtkErrors = 0;

void onGtkParsingError(GtkCssProvider*, GtkCssSection*, GError*, gpointer)
{
    // Every parsing-error signal from every pass and provider adds to this one count, so one
    // faulty rule is counted once per pass.
    ++s_gtkErrors;
}

void BM_parse_GTK(benchmark::State& state)
{
    std::string const& text = sheets().gtk;
    for (auto _ : state) {
        GtkCssProvider* provider = gtk_css_provider_new();
        g_signal_connect(provider, "parsing-error", G_CALLBACK(onGtkParsingError), nullptr);
        GError* error = nullptr;
        // The length is passed explicitly, so the text needs no terminator.
        gboolean const ok = gtk_css_provider_load_from_data(provider, text.data(), gssize(text.size()), &error);
        benchmark::DoNotOptimize(ok);
        if (error)
            g_error_free(error);
        // Dropping the provider's reference each pass frees the parsed sheet before the next pass.
        g_object_unref(provider);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

BENCHMARK(BM_parse_BWL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parse_GTK)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The CSS parser needs GTK's types, not a display.
    gtk_init_check(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    std::printf("sheets: BWL %zu bytes, GTK %zu bytes\n", sheets().ours.size(), sheets().gtk.size());
    BV::bench::TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double const ours = reporter.timeOf("BM_parse_BWL");
    double const gtk = reporter.timeOf("BM_parse_GTK");
    // The ratio is printed only when both times were recorded and GTK's is above zero.
    if (ours >= 0 && gtk > 0)
        std::printf("\n%d rules: BWL %.3f ms, GTK %.3f ms, BWL/GTK %.2f\n", kRules, ours, gtk, ours / gtk);
    if (s_gtkErrors)
        std::printf("GTK reported %d parse errors\n", s_gtkErrors);
    benchmark::Shutdown();
    return 0;
}
