/*
 * Builds the Quillon Deckmate Q7 updater's configuration record from fixed product texts and from
 * callbacks that forward to one upgrade-logic object.
 */
#include "QDQ7/QDQ7UpdaterConfig.h"

#include "QDQ7/QDQ7UpdaterUpgradeLogic.h"

#include <boost/bind/bind.hpp>

#ifndef QDQ7_BUILD_YEAR
#define QDQ7_BUILD_YEAR "2026"
#endif

namespace BV {

std::unique_ptr<FirmwareUpdaterConfig> createQDQ7UpdaterConfig(QDQ7UpdaterUpgradeLogic& logic)
{
    using namespace boost::placeholders;
    using Logic = QDQ7UpdaterUpgradeLogic;
    // Each bind stores only the logic's address, and its placeholders pass the record's call
    // arguments through: _1 is performUpdate's result cell, _1 to _4 are getDeviceInfo's outputs.
    return std::make_unique<FirmwareUpdaterConfig>(
        "Quillon Deckmate Q7", "QDQ7", "QDQ7", "QDQ7 Updater", "QUILLON DECKMATE Q7 UPDATER",
        "\u00A9 " QDQ7_BUILD_YEAR, "1.2.0 (R286)",
        // The About credits: the open-source libraries the program is built on.
        "Boost, {fmt}, FreeType, libpng, libjpeg-turbo, Little CMS, zlib",
        "Anti-Grain Geometry, utf8proc, xxHash, libusb, pixman", "GTK, GLib, cairo",
        "DejaVu fonts", "", "QDQ7Updater-PROJECT_GUID",
        boost::bind(&Logic::connectInNormalMode, &logic), boost::bind(&Logic::resetIntoUpdateMode, &logic),
        boost::bind(&Logic::connectInUpdateMode, &logic), boost::bind(&Logic::performUpdate, &logic, _1),
        boost::bind(&Logic::getDeviceInfo, &logic, _1, _2, _3, _4),
        boost::bind(&Logic::isUpdateRunning, &logic), boost::bind(&Logic::createDebugWindow, &logic, _1),
        boost::bind(&Logic::applicationCloseRequest, &logic));
}

} // namespace BV
