// The wizard's widget tree as its constructor builds it, before the first
// page: the names, style classes, arrangements, initial texts, attributes and
// flags the skin's stylesheet selects on, in the order of the siblings.

#include "BWL/Controls/Button.h"
#include "BWL/Controls/Label.h"
#include "BWL/Controls/MultilineLabel.h"
#include "Updater/SpinningProgressWheel.h"
#include "Updater/UpdateWizardMainWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace BV {
namespace {

// One line per widget, indented by its depth: its name, ".class" when it
// has one, its kind ("bar N" with the arrangement of a bar), its text in
// quotes, its attributes sorted by name, and the flags that differ from a
// new widget's.
std::string describe(BWL::Widget const& w)
{
    // Any unnamed widget prints as "(root)"; in this tree only the root has no name.
    std::string line = *w.getName().c_str() ? w.getName().c_str() : "(root)";
    // Rows without a class, such as FirmwareUpdaterFirmwarePanelRevisionsRow, get no ".class"
    // part.
    if (*w.getStyle().c_str())
        line += std::string(" .") + w.getStyle().c_str();
    // The first matching cast wins, so this order decides how a widget deriving from several of
    // these types is described. The overlay, for instance, prints as a button with empty text.
    if (auto const* wheel = dynamic_cast<SpinningProgressWheel const*>(&w))
        line += " wheel " + std::to_string(wheel->getAlignment()) + (wheel->isSpinning() ? " spinning" : "");
    else if (auto const* bar = dynamic_cast<BWL::Bar const*>(&w))
        line += " bar " + std::to_string(bar->getAlignment());
    else if (auto const* button = dynamic_cast<BWL::Button const*>(&w))
        line += " button \"" + button->getText() + '"';
    else if (auto const* label = dynamic_cast<BWL::Label const*>(&w))
        line += " label \"" + label->getText() + '"';
    else if (auto const* text = dynamic_cast<BWL::MultilineLabel const*>(&w))
        line += std::string(" multiline \"") + text->getText() + '"' + (text->isAutoResize() ? " auto-resize" : "");
    // Attributes are sorted so the line does not depend on the container's iteration order; e.g. "
    // product=QDQ7".
    std::vector<std::string> attributes;
    for (auto const& [name, value] : w.getAttributes())
        attributes.push_back(std::string(" ") + name.c_str() + '=' + value);
    std::sort(attributes.begin(), attributes.end());
    for (std::string const& a : attributes)
        line += a;
    // The About labels print "disabled" and the overlay "hidden no-align".
    if (!w.isActive())
        line += " hidden";
    if (!w.isEnabledFlag())
        line += " disabled";
    if (w.isNoAlign())
        line += " no-align";
    return line;
}

// Depth-first, parents before children and siblings in stored order, two spaces per level, so the
// expected list also fixes the order of siblings.
void listTree(BWL::Widget const& w, int depth, std::vector<std::string>& lines)
{
    lines.push_back(std::string(2 * depth, ' ') + describe(w));
    for (auto const& child : w.getChildren())
        listTree(*child, depth + 1, lines);
}

TEST(UpdateWizardMainWidget, TheTreeIsBuiltWithItsNamesClassesArrangementsAndInitialTexts)
{
    // Twelve strings. The headline and About title both show the fifth, and the version label
    // joins the fourth and seventh with a space. The image's product=QDQ7 equals the second
    // argument, not the third. The empty last argument gives an empty fifth contributor line.
    UpdateWizardMainWidget const wizard("Quillon Deckmate Q7", "QDQ7", "QDQ7-2", "QDQ7 Updater",
                                        "QUILLON DECKMATE Q7 UPDATER", "(c) 2026", "1.2.0 (R286)", "credits one",
                                        "credits two", "credits three", "credits four", "");
    std::vector<std::string> lines;
    listTree(wizard, 0, lines);
    // The numbers after "bar" are getAlignment() values as printed.
    std::vector<std::string> const expected = {
        "(root) .FirmwareUpdaterMainWidget bar 16",
        "  FirmwareUpdaterTitlePanel .FirmwareUpdaterTitlePanel bar 4096",
        "    FirmwareUpdaterTitlePanelHeadline label \"QUILLON DECKMATE Q7 UPDATER\"",
        "      FirmwareUpdaterTitlePanelAbout .FirmwareUpdaterTitlePanelAbout button \"About\"",
        "  FirmwareUpdaterBodyPanel .FirmwareUpdaterBodyPanel bar 16",
        "    FirmwareUpdaterFirmwarePanel .FirmwareUpdaterFirmwarePanel bar 16",
        "      FirmwareUpdaterFirmwarePanelBody .FirmwareUpdaterFirmwarePanelBody bar 1",
        "        FirmwareUpdaterFirmwarePanelRevisions .FirmwareUpdaterFirmwarePanelRevisions bar 16",
        "          FirmwareUpdaterFirmwarePanelRevisionsRow bar 1",
        "            Value .FirmwareUpdaterNewestFirmwareRevisionValue label \"\"",
        "            Label .FirmwareUpdaterNewestFirmwareRevisionLabel label \"Updater Firmware\"",
        "          FirmwareUpdaterFirmwarePanelRevisionsRow bar 1",
        "            Value .FirmwareUpdaterInstalledFirmwareRevisionValue label \"\"",
        "            Label .FirmwareUpdaterInstalledFirmwareRevisionLabel label \"Installed Firmware\"",
        "          FirmwareUpdaterFirmwarePanelRevisionsRow bar 1",
        "            Value .FirmwareUpdaterSerialNumberValue label \"\"",
        "            Label .FirmwareUpdaterSerialNumberLabel label \"Serial Number\"",
        "        FirmwareUpdaterFirmwarePanelDeviceImage .FirmwareUpdaterFirmwarePanelDeviceImage bar 16 product=QDQ7",
        "          FirmwareUpdaterFirmwarePanelDeviceImageOverlay label \"\"",
        "    FirmwareUpdaterInfoPanel .Panel bar 1",
        "      FirmwareUpdaterInfoPanelIcon label \"\"",
        "      FirmwareUpdaterSpinningProgressWheel .Panel wheel 1 hidden",
        "      FirmwareUpdaterInfoPanelLabelBar bar 16",
        "        FirmwareUpdaterInfoPanelLabel multiline \"\" auto-resize",
        "    FirmwareUpdaterButtonPanel .Panel bar 4096",
        "      FirmwareUpdaterButtonAction button \"?ACTION?\"",
        "      FirmwareUpdaterButtonQuit button \"QUIT\"",
        "  FirmwareUpdaterOverlay button \"\" hidden no-align",
        "    FirmwareUpdaterOverlayPanel .Panel bar 16",
        "      FirmwareUpdaterAboutTitle label \"QUILLON DECKMATE Q7 UPDATER\" disabled",
        "      FirmwareUpdaterAboutInfos .Panel bar 1",
        "        FirmwareUpdaterAboutVersion label \"QDQ7 Updater 1.2.0 (R286)\" disabled",
        "        FirmwareUpdaterAboutCopyright label \"(c) 2026\" disabled",
        "      FirmwareUpdaterAboutFirmwareRevision label \"\" disabled",
        "      FirmwareUpdaterAboutContributors .Panel bar 16",
        "        FirmwareUpdaterAboutContributorsLine label \"credits one\" disabled",
        "        FirmwareUpdaterAboutContributorsLine label \"credits two\" disabled",
        "        FirmwareUpdaterAboutContributorsLine label \"credits three\" disabled",
        "        FirmwareUpdaterAboutContributorsLine label \"credits four\" disabled",
        "        FirmwareUpdaterAboutContributorsLine label \"\" disabled",
    };
    // Comparing whole lists makes any added, removed, renamed or reordered widget fail, and gtest
    // prints both lists.
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace BV
