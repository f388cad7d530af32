// The wizard's widget tree: names, style classes, arrangements and initial
// texts (the contract with the skin's stylesheet), the About overlay and the
// vertical centring of the info text. The flow is in
// UpdateWizardMainWidget.cpp.

#include "BWL/Controls/Button.h"
#include "BWL/Controls/Label.h"
#include "BWL/Controls/MultilineLabel.h"
#include "GP/Format.h"
#include "Updater/GUI.h"
#include "Updater/SpinningProgressWheel.h"
#include "Updater/UpdateWizardMainWidget.h"
#include "Updater/WizardAttributes.h"

namespace BV {

namespace {

// The About panel inside the overlay, centred over the wizard.
constexpr int kAboutPanelWidth = 450;
constexpr int kAboutPanelHeight = 274;
// A longer About title gets the attribute "titleLength" = "large" (the skin
// sets it smaller).
constexpr std::size_t kAboutTitleLengthLarge = 36;

// Creates a default-constructed widget of type T, inserts it into parent under name and returns
// it, so the caller keeps its own reference.
template<class T>
std::shared_ptr<T> insert(BWL::Widget& parent, char const* name)
{
    auto widget = std::make_shared<T>();
    parent.insertChildWidget(widget, name);
    return widget;
}

std::shared_ptr<BWL::Bar> insertBar(BWL::Widget& parent, char const* name, BWL::eWidgetAlignment alignment,
                                    char const* styleClass)
{
    auto bar = insert<BWL::Bar>(parent, name);
    bar->style(alignment, styleClass);
    return bar;
}

// styleClass defaults to null; several labels here are created without one.
std::shared_ptr<BWL::Label> insertLabel(BWL::Widget& parent, char const* name, std::string const& text,
                                        char const* styleClass = nullptr)
{
    auto label = insert<BWL::Label>(parent, name);
    label->style(text, styleClass);
    return label;
}

} // namespace

UpdateWizardMainWidget::UpdateWizardMainWidget(std::string const& productName, std::string productShortName,
                                               std::string productShortName2, std::string applicationName,
                                               std::string applicationTitle, std::string copyright,
                                               std::string version, std::string credits1, std::string credits2,
                                               std::string credits3, std::string credits4, std::string credits5)
    : m_productName(productName), m_productShortName(std::move(productShortName)),
      m_productShortName2(std::move(productShortName2)), m_applicationName(std::move(applicationName)),
      m_applicationTitle(std::move(applicationTitle)), m_copyright(std::move(copyright)),
      m_version(std::move(version)), m_credits1(std::move(credits1)), m_credits2(std::move(credits2)),
      m_credits3(std::move(credits3)), m_credits4(std::move(credits4)), m_credits5(std::move(credits5))
{
    style(BWL::kAlignBottom, "FirmwareUpdaterMainWidget");
    createTitle();
    createBody();
    createAboutOverlay();
}

void UpdateWizardMainWidget::createTitle()
{
    // The About button sits inside the headline label and opens the overlay through showAbout.
    m_titlePanel = insertBar(*this, "FirmwareUpdaterTitlePanel", BWL::kAlignLeft, "FirmwareUpdaterTitlePanel");
    auto headline = insertLabel(*m_titlePanel, "FirmwareUpdaterTitlePanelHeadline", m_applicationTitle);
    m_aboutButton = insert<BWL::Button>(*headline, "FirmwareUpdaterTitlePanelAbout");
    m_aboutButton->style("About", "FirmwareUpdaterTitlePanelAbout");
    m_aboutButton->m_sigClicked.connect([this](auto const*) { showAbout(); });
}

void UpdateWizardMainWidget::createBody()
{
    m_bodyPanel = insertBar(*this, "FirmwareUpdaterBodyPanel", BWL::kAlignBottom, "FirmwareUpdaterBodyPanel");
    createFirmwarePanel();
    createInfoPanel();
    createButtonPanel();
}

void UpdateWizardMainWidget::createFirmwarePanel()
{
    m_firmwarePanel =
        insertBar(*m_bodyPanel, "FirmwareUpdaterFirmwarePanel", BWL::kAlignBottom, "FirmwareUpdaterFirmwarePanel");
    auto body = insertBar(*m_firmwarePanel, "FirmwareUpdaterFirmwarePanelBody", BWL::kAlignRight,
                          "FirmwareUpdaterFirmwarePanelBody");
    auto revisions = insertBar(*body, "FirmwareUpdaterFirmwarePanelRevisions", BWL::kAlignBottom,
                               "FirmwareUpdaterFirmwarePanelRevisions");
    // The three revision rows share one child name; each createControlWithLabel call is handed the
    // member whose text readOutDevice and resetFirmwareRevisionsAndSerialNumber later set.
    char const* const kRowName = "FirmwareUpdaterFirmwarePanelRevisionsRow";
    revisions->insertChildWidget(GUI::createControlWithLabel(m_newestVersionValue,
                                                             "FirmwareUpdaterNewestFirmwareRevisionValue",
                                                             "FirmwareUpdaterNewestFirmwareRevisionLabel",
                                                             "Updater Firmware"),
                                 kRowName);
    revisions->insertChildWidget(GUI::createControlWithLabel(m_installedVersionValue,
                                                             "FirmwareUpdaterInstalledFirmwareRevisionValue",
                                                             "FirmwareUpdaterInstalledFirmwareRevisionLabel",
                                                             "Installed Firmware"),
                                 kRowName);
    revisions->insertChildWidget(GUI::createControlWithLabel(m_serialNumberValue,
                                                             "FirmwareUpdaterSerialNumberValue",
                                                             "FirmwareUpdaterSerialNumberLabel", "Serial Number"),
                                 kRowName);
    m_deviceImage = insertBar(*body, "FirmwareUpdaterFirmwarePanelDeviceImage", BWL::kAlignBottom,
                              "FirmwareUpdaterFirmwarePanelDeviceImage");
    // The device image carries the short product name as its product attribute for the skin.
    m_deviceImage->setAttribute(WizardAttributes::get().product, m_productShortName);
    // The image overlay starts with no text and is deactivated by the pages shown after a device
    // read-out.
    m_deviceImageOverlay = insertLabel(*m_deviceImage, "FirmwareUpdaterFirmwarePanelDeviceImageOverlay", "");
}

void UpdateWizardMainWidget::createInfoPanel()
{
    m_infoPanel = insertBar(*m_bodyPanel, "FirmwareUpdaterInfoPanel", BWL::kAlignRight, "Panel");
    // The icon starts active and the wheel inactive; showPageUpdating swaps the two for the length
    // of a download and showIdleButtons swaps them back.
    m_infoIcon = insertLabel(*m_infoPanel, "FirmwareUpdaterInfoPanelIcon", "");
    m_infoIcon->setActive(true);
    m_progressWheel = insert<SpinningProgressWheel>(*m_infoPanel, "FirmwareUpdaterSpinningProgressWheel");
    m_progressWheel->style(BWL::kAlignRight, "Panel");
    m_progressWheel->setActive(false);
    auto labelBar = insert<BWL::Bar>(*m_infoPanel, "FirmwareUpdaterInfoPanelLabelBar");
    // The label bar takes the panel's full breadth and the text resizes itself, so its height
    // follows the wrapped text and onChildsAligned can centre it.
    labelBar->setBreadthMax();
    labelBar->setActive(true);
    m_infoText = insert<BWL::MultilineLabel>(*labelBar, "FirmwareUpdaterInfoPanelLabel");
    m_infoText->setAutoResize(true);
}

void UpdateWizardMainWidget::createButtonPanel()
{
    m_buttonPanel = insertBar(*m_bodyPanel, "FirmwareUpdaterButtonPanel", BWL::kAlignLeft, "Panel");
    m_actionButton = insert<BWL::Button>(*m_buttonPanel, "FirmwareUpdaterButtonAction");
    // The placeholder text is replaced as soon as run enters the first page, whose showIdleButtons
    // call sets the action text or the disabled placeholder.
    m_actionButton->style("?ACTION?", nullptr);
    m_actionButton->m_sigClicked.connect([this](auto const*) { onAction(); });
    m_quitButton = insert<BWL::Button>(*m_buttonPanel, "FirmwareUpdaterButtonQuit");
    m_quitButton->style("QUIT", nullptr);
    // Both buttons' clicks go straight to onAction and onQuit, the same handlers onKey uses.
    m_quitButton->m_sigClicked.connect([this](auto const*) { onQuit(); });
}

void UpdateWizardMainWidget::createAboutOverlay()
{
    // The overlay is a button so that a click anywhere on it closes About; it is kept out of the
    // parent's alignment and stays inactive until showAbout sizes and places it.
    m_overlay = insert<BWL::Button>(*this, "FirmwareUpdaterOverlay");
    m_overlay->style("", nullptr);
    m_overlay->setNoAlign(true);
    m_overlay->setActive(false);
    m_overlay->m_sigClicked.connect([this](auto const*) { hideAbout(); });

    m_overlayPanel = insertBar(*m_overlay, "FirmwareUpdaterOverlayPanel", BWL::kAlignBottom, "Panel");
    m_aboutTitle = insertLabel(*m_overlayPanel, "FirmwareUpdaterAboutTitle", m_applicationTitle);
    // For example, a 40-character title is longer than 36 and gets titleLength large; a
    // 36-character title does not.
    if (m_applicationTitle.size() > kAboutTitleLengthLarge)
        m_aboutTitle->setAttribute(WizardAttributes::get().titleLength, "large");
    m_aboutTitle->setEnabled(false);

    m_aboutInfos = insertBar(*m_overlayPanel, "FirmwareUpdaterAboutInfos", BWL::kAlignRight, "Panel");
    // The version line is the application name and the version text joined by one space.
    m_aboutVersion = insertLabel(*m_aboutInfos, "FirmwareUpdaterAboutVersion",
                                 GP::DETAIL::BasicFormat("%1% %2%", m_applicationName, m_version));
    m_aboutVersion->setEnabled(false);
    m_aboutCopyright = insertLabel(*m_aboutInfos, "FirmwareUpdaterAboutCopyright", m_copyright);
    m_aboutCopyright->setEnabled(false);

    m_aboutFirmwareRevision = insertLabel(*m_overlayPanel, "FirmwareUpdaterAboutFirmwareRevision", "");
    m_aboutFirmwareRevision->setEnabled(false);

    auto contributors =
        insertBar(*m_overlayPanel, "FirmwareUpdaterAboutContributors", BWL::kAlignBottom, "Panel");
    // All five credit lines are added in order, and an empty credit still gives an empty label.
    for (std::string const* line : {&m_credits1, &m_credits2, &m_credits3, &m_credits4, &m_credits5})
        addContributorLine(*contributors, *line);
}

void UpdateWizardMainWidget::addContributorLine(BWL::Bar& bar, std::string const& text)
{
    insertLabel(bar, "FirmwareUpdaterAboutContributorsLine", text)->setEnabled(false);
}

// Covers the whole wizard with the overlay, then centres the fixed About panel through margins.
// For a 627 by 335 overlay: left = (627 - 450) / 2 = 88, right = 627 - 450 - 88 = 89, top = (335 -
// 274) / 2 = 30, bottom = 31, so odd leftovers go to the right and bottom.
void UpdateWizardMainWidget::showAbout()
{
    m_overlay->setPos(getPos());
    m_overlay->setSize(getSize());
    GP::Point const size = m_overlay->getSize();
    int const left = (size.x - kAboutPanelWidth) / 2;
    int const top = (size.y - kAboutPanelHeight) / 2;
    m_overlay->setMargin(BWL::Margin(left, top, size.x - kAboutPanelWidth - left,
                                     size.y - kAboutPanelHeight - top));
    // The children are arranged inside the new margins before the overlay is activated.
    m_overlay->arrangeChilds(BWL::kAlignRight, 0);
    m_overlay->setActive(true);
}

void UpdateWizardMainWidget::hideAbout()
{
    m_overlay->setActive(false);
}

// Centres the info text vertically in the info panel after each layout pass, offsetting by the
// text's top margin.
void UpdateWizardMainWidget::onChildsAligned()
{
    BWL::Bar::onChildsAligned();
    int const height = m_infoText->getSize().y;
    // Nothing is moved while the text has no height.
    if (height == 0)
        return;
    // For a 100-pixel panel and 40-pixel text with top margin 4, y = ((100 - 40) >> 1) - 4 = 26;
    // the shift halves the leftover, rounding down for odd values.
    m_infoText->setPos(
        GP::Point(0, ((m_infoPanel->getSize().y - height) >> 1) - m_infoText->getMargin().top));
}

} // namespace BV
