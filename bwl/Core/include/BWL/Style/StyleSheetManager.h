#pragma once
// The stylesheets of the process (one manager per ManagerContainer): a list
// of named stylesheets, the first being the current one, and the drawing
// caches of the widgets. It starts with one unnamed stylesheet made from the
// default stylesheet text.

#include "BWL/Style/DrawingCache.h"
#include "BWL/Style/StyleSheet.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace BV::BWL {

class ManagerContainer;
class Widget;

class StyleSheetManager
{
public:
    // The rules every widget has before a skin stylesheet is loaded.
    static char const* const kDefaultStyleSheet;

    explicit StyleSheetManager(ManagerContainer& resources);
    ~StyleSheetManager();
    StyleSheetManager(StyleSheetManager const&) = delete;
    StyleSheetManager& operator=(StyleSheetManager const&) = delete;

    // The manager of the process-wide container, or null.
    static StyleSheetManager* get();

    // Loads the named stylesheet into the current entry, unless it already
    // holds that name. Its rules replace the current ones (when it loads).
    void loadDefault(std::string const& name);
    StyleSheet& getCurrent() { return *m_sheets.front().second; }
    std::string const& getCurrentName() const { return m_sheets.front().first; }
    // A further stylesheet (for a pane of its own), kept as long as the
    // manager; it starts without rules.
    StyleSheet& addStyleSheet(std::string name);

    // Every stylesheet forgets what it cached for the widget.
    void forgetWidget(Widget const& widget);
    // The widget's drawing cache, made when missing.
    DrawingCache& getDrawingCache(Widget const& widget);
    DrawingCache* findDrawingCache(Widget const& widget);
    // The widget goes away: its cached matches and its drawing cache.
    void releaseWidget(Widget const& widget);
    std::size_t getDrawingCacheCount() const noexcept { return m_drawingCaches.size(); }

private:
    ManagerContainer& m_resources;
    std::vector<std::pair<std::string, std::unique_ptr<StyleSheet>>> m_sheets;
    std::unordered_map<Widget const*, std::unique_ptr<DrawingCache>> m_drawingCaches;
};

} // namespace BV::BWL
