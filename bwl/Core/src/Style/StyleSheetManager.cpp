/*
 * Owns the stylesheets in order; the first is the default sheet, built from kDefaultStyleSheet and
 * reloaded by loadDefault, and addStyleSheet appends more. It also creates one DrawingCache per
 * widget on demand. releaseWidget removes a widget from every sheet's cache and drops its drawing
 * cache, so nothing keyed by its address stays behind.
 */
#include "BWL/Style/StyleSheetManager.h"

#include "BWL/Skin/ManagerContainer.h"

namespace BV::BWL {

char const* const StyleSheetManager::kDefaultStyleSheet =
    " * { background-color:rgb(192, 192, 192); background-border-color:rgb(128, 128, 128);  "
    "foreground-color:rgb(0, 0, 0); } \n"
    "*:down { background-color:rgb(176, 176, 176); }                           \n"
    "*:over { background-color:rgb(208, 208, 208); }                           \n"
    "Bar { background-color:rgb(32, 32, 32); /*margin:2; spacing:2;*/ }        \n";

StyleSheetManager::StyleSheetManager(ManagerContainer& resources) : m_resources(resources)
{
    auto sheet = std::make_unique<StyleSheet>(resources);
    sheet->createDirect(kDefaultStyleSheet);
    m_sheets.emplace_back(std::string(), std::move(sheet));
}

StyleSheetManager::~StyleSheetManager() = default;

StyleSheetManager* StyleSheetManager::get()
{
    ManagerContainer* container = ManagerContainer::get();
    return container ? &container->getStyleSheetManager() : nullptr;
}

void StyleSheetManager::loadDefault(std::string const& name)
{
    auto& current = m_sheets.front();
    // The constructor leaves the name empty, so an empty name does nothing until another is
    // loaded; a failed load still records the name, so asking for it again does nothing.
    if (current.first == name)
        return;
    current.first = name;
    current.second->load(name);
}

StyleSheet& StyleSheetManager::addStyleSheet(std::string name)
{
    m_sheets.emplace_back(std::move(name), std::make_unique<StyleSheet>(m_resources));
    // The sheet lives in a unique_ptr, so the reference stays valid as the list grows.
    return *m_sheets.back().second;
}

void StyleSheetManager::forgetWidget(Widget const& widget)
{
    for (auto& entry : m_sheets)
        entry.second->forgetWidget(&widget);
}

DrawingCache& StyleSheetManager::getDrawingCache(Widget const& widget)
{
    auto& cache = m_drawingCaches[&widget];
    if (!cache)
        cache = std::make_unique<DrawingCache>(widget, m_resources);
    return *cache;
}

DrawingCache* StyleSheetManager::findDrawingCache(Widget const& widget)
{
    auto const found = m_drawingCaches.find(&widget);
    return found == m_drawingCaches.end() ? nullptr : found->second.get();
}

void StyleSheetManager::releaseWidget(Widget const& widget)
{
    forgetWidget(widget);
    m_drawingCaches.erase(&widget);
}

} // namespace BV::BWL
