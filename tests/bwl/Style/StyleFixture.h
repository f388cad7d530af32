#pragma once
// Small widget trees on a plain pane, styled by a stylesheet given as text,
// with the toolkit started as a program starts it.

#include "BWL/Layout/Bar.h"
#include "BWL/Paint/PaintContext.h"
#include "BWL/Skin/Lib.h"
#include "GP/Bundle.h"
#include "BWL/Skin/ManagerContainer.h"
#include "BWL/Style/DrawingCache.h"
#include "BWL/Style/StyleSheet.h"
#include "BWL/Style/StyleSheetManager.h"
#include "BWL/Tree/Pane.h"
#include "BWL/Tree/Widget.h"
#include "BWL/Tree/WidgetTemplate.h"
#include "GP/Region.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace BV::BWL::test {

// A widget of any type name that fills its rectangle with the background
// colour of its drawing cache; counts how often its style was read, how
// often it was aligned and how often it painted.
class Element : public WidgetTemplate<Element>
{
public:
    explicit Element(std::string type) : m_type(type)
    {
        setPainter([](Element const& e, PaintContext& context) {
            ++e.m_paints;
            DrawingCache const* cache = StyleSheetManager::get()->findDrawingCache(e);
            context.drawFillRect(GP::Rect::fromPosSize({}, e.getSize()),
                                 cache ? cache->getColor(DrawingCache::eBackground) : 0, 0);
        });
    }

    bv::symbol getClass() const override { return m_type; }
    bool isDormant() const override { return m_dormant; }
    void onStyleSheetChanged() override
    {
        ++m_styleReads;
        Widget::onStyleSheetChanged();
    }
    void onAlign() override
    {
        ++m_aligns;
        Widget::onAlign();
    }

    void setDormant(bool dormant) { m_dormant = dormant; }
    int getStyleReads() const noexcept { return m_styleReads; }
    int getAligns() const noexcept { return m_aligns; }
    int getPaints() const noexcept { return m_paints; }

private:
    bv::symbol m_type;
    bool m_dormant = false;
    int m_styleReads = 0;
    int m_aligns = 0;
    mutable int m_paints = 0;
};

// A tree written one widget a line, two spaces of indent per level:
//   Type#name.style[attribute=value][...]
// where the type "Bar(n)" makes a Bar arranging in direction n (1, 16, 256,
// 4096); any other type makes an Element.
// The program's resource folder is a temporary one with an empty skin
// (m_skin: its "pictures", "fonts" and "stylesheets").
class StyleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_skin = m_bundle / "skin";
        for (char const* folder : {"pictures", "fonts", "stylesheets"})
            boost::filesystem::create_directories(m_skin / folder);
        GP::Bundle::overrideMain(m_bundle);
        ASSERT_TRUE(Lib::init());
        m_pane = std::make_unique<Pane>();
        m_pane->setSize({200, 100});
    }
    void TearDown() override
    {
        m_widgets.clear();
        m_pane.reset();
        Lib::deInit();
        GP::Bundle::overrideMain(std::nullopt);
    }

    StyleSheet& sheet() { return StyleSheetManager::get()->getCurrent(); }

    // Replaces the current stylesheet's rules.
    void useSheet(std::string const& text) { ASSERT_TRUE(sheet().createDirect(text)) << text; }

    void buildTree(std::string_view text)
    {
        std::vector<Widget*> stack;
        while (!text.empty()) {
            std::size_t const end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            std::size_t const indent = line.find_first_not_of(' ');
            if (indent == std::string_view::npos)
                continue;
            line.remove_prefix(indent);
            std::size_t const depth = indent / 2;
            auto element = makeElement(line);
            stack.resize(depth);
            if (depth == 0)
                m_pane->setRoot(element, m_pendingName);
            else
                stack.back()->insertChildWidget(element, m_pendingName);
            stack.push_back(element.get());
        }
        layout();
    }

    // One update of the pane: styles read, sizes and positions given.
    void layout()
    {
        GP::Region region;
        m_pane->update(region);
    }

    Widget& widget(std::string const& name)
    {
        auto const found = m_widgets.find(name);
        EXPECT_NE(found, m_widgets.end()) << name;
        return *found->second;
    }
    Element& element(std::string const& name) { return dynamic_cast<Element&>(widget(name)); }
    Bar& bar(std::string const& name) { return dynamic_cast<Bar&>(widget(name)); }

    testsupport::TempDir const m_bundleDir{"style"};
    boost::filesystem::path const m_bundle = m_bundleDir.boostPath();
    boost::filesystem::path m_skin;
    std::unique_ptr<Pane> m_pane;
    std::map<std::string, std::shared_ptr<Widget>> m_widgets;

private:
    std::shared_ptr<Widget> makeElement(std::string_view spec)
    {
        std::size_t const typeEnd = spec.find_first_of("#.[");
        std::string_view const type = spec.substr(0, typeEnd);
        std::shared_ptr<Widget> element;
        if (type.starts_with("Bar(")) {
            auto bar = std::make_shared<Bar>();
            bar->setAlignment(eWidgetAlignment(std::stoi(std::string(type.substr(4)))));
            element = bar;
        } else {
            element = std::make_shared<Element>(std::string(type));
        }
        spec = typeEnd == std::string_view::npos ? std::string_view() : spec.substr(typeEnd);
        std::string name;
        std::string style;
        while (!spec.empty()) {
            char const kind = spec.front();
            spec.remove_prefix(1);
            std::size_t const next = kind == '[' ? spec.find(']') : spec.find_first_of("#.[");
            std::string_view const part = spec.substr(0, next);
            spec = next == std::string_view::npos ? std::string_view() : spec.substr(next + (kind == '[' ? 1 : 0));
            if (kind == '#') {
                name = part;
            } else if (kind == '.') {
                style = part;
            } else {
                std::size_t const equals = part.find('=');
                element->setAttribute(bv::symbol(part.substr(0, equals)), std::string(part.substr(equals + 1)));
            }
        }
        if (!style.empty())
            element->setStyle(style);
        m_pendingName = name;
        m_widgets[name] = element;
        return element;
    }

    std::string m_pendingName;
};

} // namespace BV::BWL::test
