// The start of the USB library in a program on Linux: the USB stack it uses,
// libusb, or the simulated controller when BHL2_USB_BACKEND is "sim".
#include "BHL2/Lib.h"
#include "BHL2/Logging.h"

#include "BHL2/Linux/LibusbBackend.h"
#include "BHL2/Sim/Scenario.h"
#include "BHL2/USBBackend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace BV::BHL2::Lib {

bool init()
{
    char const* backend = std::getenv("BHL2_USB_BACKEND");
    if (backend && std::strcmp(backend, "sim") == 0) {
        char const* scenario = std::getenv("BHL2_SIM_SCENARIO");
        std::string error;
        auto bus = Sim::busForScenario(scenario ? scenario : "", nullptr, error);
        if (!bus) {
            BHL2::Logging::warning("BHL2: %s\n", error.c_str());
            return false;
        }
        USBBackend::setCurrent(bus);
        return true;
    }
    if (backend && *backend && std::strcmp(backend, "libusb") != 0)
        BHL2::Logging::warning("BHL2: unknown USB backend \"%s\" in BHL2_USB_BACKEND; using libusb\n", backend);
    auto libusb = LibusbBackend::create();
    USBBackend::setCurrent(libusb);
    return libusb->isAvailable();
}

void deInit()
{
    USBBackend::setCurrent(nullptr);
}

std::string backendName()
{
    return USBBackend::current()->name();
}

} // namespace BV::BHL2::Lib
