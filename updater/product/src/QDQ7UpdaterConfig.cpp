#include "QDQ7/QDQ7UpdaterConfig.h"

#include "QDQ7/QDQ7UpdaterUpgradeLogic.h"

#include <boost/bind/bind.hpp>

namespace BV {

std::unique_ptr<FirmwareUpdaterConfig> createQDQ7UpdaterConfig(QDQ7UpdaterUpgradeLogic& logic)
{
    using namespace boost::placeholders;
    using Logic = QDQ7UpdaterUpgradeLogic;
    return std::make_unique<FirmwareUpdaterConfig>(
        "Quillon Deckmate Q7", "QDQ7", "QDQ7", "QDQ7 Updater", "QUILLON DECKMATE Q7 UPDATER", "\u00A9 2024",
        "1.2.0 (R286)", "Mara Lindqvist, Tobias Achterberg, Ines Valcourt, Jonas Pfeifer-Kahl",
        "Henrik Solberg, Leonie Baptiste, Kasimir Wendt, Anouk Verhaegen, Bo Ott",
        "Clara Nussbaum, Dmitri Orlov, Fenna Roodhuizen, Matteo Castellanos",
        "Yara Okonkwo, Lukas Brenninkmeyer", "", "QDQ7Updater-PROJECT_GUID",
        boost::bind(&Logic::connectInNormalMode, &logic), boost::bind(&Logic::resetIntoUpdateMode, &logic),
        boost::bind(&Logic::connectInUpdateMode, &logic), boost::bind(&Logic::performUpdate, &logic, _1),
        boost::bind(&Logic::getDeviceInfo, &logic, _1, _2, _3, _4),
        boost::bind(&Logic::isUpdateRunning, &logic), boost::bind(&Logic::createDebugWindow, &logic, _1),
        boost::bind(&Logic::applicationCloseRequest, &logic));
}

} // namespace BV
