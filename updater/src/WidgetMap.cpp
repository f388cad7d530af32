/*
 * Writes a plain-text snapshot of a widget tree to the file named by an environment variable. The
 * snapshot is a "page N" header, then one line per named widget: its label, window rectangle
 * shifted by the offset, a 1/0 shown flag, and its focus attribute or "-". Names are counted
 * across the whole tree first, so describe can print the bare name when it is unique and a
 * slash-separated path otherwise. WidgetMapWriter::update skips output that matches the last
 * written text.
 */
#include "Updater/WidgetMap.h"

#include "BWL/Tree/Pane.h"
#include "BWL/Tree/Widget.h"
#include "Updater/WizardAttributes.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace BV {

namespace {

// Counts span the whole tree, not one level, so a name reused anywhere makes every widget with it
// print as a path.
void countNames(BWL::Widget const& widget, std::map<std::string, int>& counts)
{
    if (!widget.getName().empty())
        ++counts[widget.getName().c_str()];
    for (auto const& child : widget.getChildren())
        countNames(*child, counts);
}

bool isShown(BWL::Widget const& widget)
{
    // A widget counts as shown only if it and every ancestor are active.
    for (BWL::Widget const* w = &widget; w; w = w->getParent())
        if (!w->isActive())
            return false;
    return true;
}

void describe(BWL::Widget const& widget, std::string const& path, std::map<std::string, int> const& counts,
              GP::Point offset, std::ostringstream& out)
{
    std::string const name = widget.getName().c_str();
    if (!name.empty()) {
        GP::Rect const rect = widget.getWindowRect().offsetBy(offset.x, offset.y);
        std::string const* focus = widget.getAttribute(WizardAttributes::get().hasFocus);
        out << (counts.at(name) > 1 ? path : name) << ' ' << rect.left << ' ' << rect.top << ' '
            << rect.width() << ' ' << rect.height() << ' ' << (isShown(widget) ? 1 : 0) << ' '
            << (focus && !focus->empty() ? *focus : std::string("-")) << '\n';
    }
    // Siblings that share a name are told apart by their order.
    std::map<std::string, int> siblings, seen;
    for (auto const& child : widget.getChildren())
        ++siblings[child->getName().c_str()];
    for (auto const& child : widget.getChildren()) {
        std::string part = child->getName().c_str();
        // Example: two children "ok" under root "dlg" print as "dlg/ok#1" and "dlg/ok#2", numbered
        // in child order.
        if (siblings[part] > 1)
            part += "#" + std::to_string(++seen[part]);
        describe(*child, path.empty() ? part : path + "/" + part, counts, offset, out);
    }
}

} // namespace

std::string describeWidgetMap(BWL::Widget const& root, int page, GP::Point offset)
{
    std::map<std::string, int> counts;
    countNames(root, counts);
    std::ostringstream out;
    out << "page " << page << '\n';
    describe(root, root.getName().c_str(), counts, offset, out);
    return out.str();
}

WidgetMapWriter::WidgetMapWriter(std::string path, std::function<int()> page)
    : m_path(std::move(path)), m_page(std::move(page))
{
}

WidgetMapWriter WidgetMapWriter::fromEnvironment(std::function<int()> page)
{
    char const* path = std::getenv("QDQ7_UPDATER_WIDGET_MAP");
    // An unset variable leaves the path empty, which makes every update return early.
    return WidgetMapWriter(path ? path : "", std::move(page));
}

void WidgetMapWriter::update(BWL::Pane const& pane, GP::Point offset)
{
    if (m_path.empty() || !pane.getRoot())
        return;
    std::string text = describeWidgetMap(*pane.getRoot(), m_page ? m_page() : 0, offset);
    if (text == m_written)
        return;
    // The full text is written and flushed to a temporary file before it replaces the map file by
    // rename.
    std::string const temporary = m_path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush())
            return;
    }
    // m_written changes only after a successful rename, so a failed write is retried on the next
    // update even if the text is unchanged.
    if (std::rename(temporary.c_str(), m_path.c_str()) == 0)
        m_written = std::move(text);
}

} // namespace BV
