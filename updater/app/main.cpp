// qdq7-updater, the desktop updater of the Quillon Deckmate Q7: the static
// product module and the program's entry, which runs the start-up, the GTK
// event loop and the shutdown.

#include "QDQ7/QDQ7UpdaterAppModule.h"
#include "UIA/GTK/Binding.h"

namespace BV {

// Constructed before main runs: the current module.
QDQ7UpdaterAppModule theModule;

} // namespace BV

int main(int argc, char** argv)
{
    return BV::UIA::GTK::runApplication(argc, argv);
}
