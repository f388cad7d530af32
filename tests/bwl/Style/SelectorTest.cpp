// Matching one selector against one widget of a small tree: the static match
// (types, classes, ids of the widget and its ancestors) and the full match,
// which also holds the attribute conditions of the widget and of the
// ancestors the conditions are matched against. States are not looked at.

#include "StyleFixture.h"

namespace BV::BWL::test {
namespace {

char const* const kTree = R"(
Window#root
  Bar#outer.Panel[kind=a]
    Bar#inner.Panel[kind=b]
      Label#label.Text[state=success]
  Button#ok[kind=a]
    Label#plain
)";

struct tMatch
{
    char const* selector;
    char const* widget;
    bool statically; // doesWidgetApply(widget, false)
    bool fully;      // doesWidgetApply(widget, true)
};

TEST_F(StyleFixture, AFullMatchAlsoHoldsTheAttributesOfTheWidgetAndOfItsMatchedAncestors)
{
    tMatch const cases[] = {
        // the widget's own attribute conditions
        {"Label[state=success]", "label", true, true},
        {"Label[state=fail]", "label", true, false},
        {"Label[state^=succ][state$=cess]", "label", true, true},
        {"Label[state=success]", "plain", true, false}, // the attribute is missing
        {"Label[getStyle=Text]", "label", true, true},  // a built-in attribute
        {"Label[getStyle=Panel]", "label", true, false},
        // the type, class or id fails: no attribute can make up for it
        {"Button[state=success]", "label", false, false},
        {"Label.Other", "label", false, false},
        {"*#plain[state=success]", "label", false, false},
        // an ancestor condition with attributes
        {"Bar[kind=b] Label", "label", true, true},
        {"Bar[kind=c] Label", "label", true, false},
        // the nearest Bar fails the attribute; the walk goes on to one that holds it
        {"Bar[kind=a] Label", "label", true, true},
        // ... unless the condition is direct
        {"Bar[kind=a]::Label", "label", true, false},
        {"Bar[kind=b]::Label", "label", true, true},
        // each condition holds its attributes against the ancestor it is matched with
        {"Bar[kind=a] Bar[kind=b] Label", "label", true, true},
        {"Bar[kind=b] Bar[kind=b] Label", "label", true, false},
        {"Window Bar[kind=a]::Bar::Label", "label", true, true},
        {"Button[kind=a] Label", "plain", true, true},
        {"Button[kind=b] Label", "plain", true, false},
        {"Button[kind=a] Label", "label", false, false},
        // states are not part of either match
        {"Label:down", "label", true, true},
        {"Bar[kind=b]:over Label:!enabled", "label", true, true},
    };
    buildTree(kTree);
    for (tMatch const& c : cases) {
        StyleParser2 parser;
        ASSERT_TRUE(parser.processString(std::string(c.selector) + " { v: 1; }")) << c.selector;
        Selector const& selector = parser.getRules().at(0).selectors.at(0);
        Widget const& w = widget(c.widget);
        EXPECT_EQ(selector.doesWidgetApply(w, false), c.statically) << c.selector << " on " << c.widget;
        EXPECT_EQ(selector.doesWidgetApply(w, true), c.fully) << c.selector << " on " << c.widget;
    }
}

} // namespace
} // namespace BV::BWL::test
