#pragma once
// The configuration record of the Quillon Deckmate Q7 updater: the product's
// texts and the callbacks bound to its upgrade logic. Used by the product
// module and by the command-line updater.

#include "Updater/FirmwareUpdaterConfig.h"

#include <memory>

namespace BV {

class QDQ7UpdaterUpgradeLogic;

// The record with every callback bound to `logic`, which the caller keeps alive
// for as long as the record is used.
std::unique_ptr<FirmwareUpdaterConfig> createQDQ7UpdaterConfig(QDQ7UpdaterUpgradeLogic& logic);

} // namespace BV
