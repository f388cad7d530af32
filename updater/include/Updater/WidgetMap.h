#pragma once
// Where the named widgets of a window are, as a text file that tools driving
// the real program from outside (xdotool under Xvfb) read to find what to
// click. Written only when the environment variable QDQ7_UPDATER_WIDGET_MAP
// names a file.
//
// Format: the first line "page <N>" (the wizard's state), then one line per
// named widget of the pane's tree, depth first in tree order:
//     <name> <x> <y> <width> <height> <visible 0|1> <hasFocus or ->
// in logical pixels relative to the platform window (the pane's coordinates
// moved by where the pane lies in it, below the menu bar), so that
// `xdotool mousemove --window <id> x y` reaches the point. Visible means the
// widget and all its ancestors are shown. A name that occurs more than once
// in the tree is written as the path of names from the root joined by "/";
// siblings sharing a name get "#<n>" (from 1, in order) on their path part.

#include "GP/Point.h"

#include <functional>
#include <string>

namespace BV::BWL {
class Pane;
class Widget;
} // namespace BV::BWL

namespace BV {

// offset: where the pane's origin lies in the platform window.
std::string describeWidgetMap(BWL::Widget const& root, int page, GP::Point offset = {});

class WidgetMapWriter
{
public:
    // path empty: writes nothing.
    WidgetMapWriter(std::string path, std::function<int()> page);

    // The map from the environment variable, or a writer that does nothing.
    static WidgetMapWriter fromEnvironment(std::function<int()> page);

    bool isEnabled() const noexcept { return !m_path.empty(); }
    // After a paint: writes the file (FILE.tmp, then renamed over FILE) when
    // the map differs from the one written last.
    void update(BWL::Pane const& pane, GP::Point offset);

private:
    std::string m_path;
    std::function<int()> m_page;
    std::string m_written;
};

} // namespace BV
