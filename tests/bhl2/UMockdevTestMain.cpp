// The tests of the libusb half at the emulated kernel USB interface run under
// umockdev's preload library: started without it, the program starts itself
// again under it. Tests that need another process (another user, for example)
// start this program again as a child with a role.

#include "BHL2/Sim/UMockdevPreload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// UMockdevBusTest.cpp: what the program does when a test started it as a child.
int runUMockdevChild(char const* role);

int main(int argc, char** argv)
{
    std::string error;
    if (!BV::BHL2::Sim::UMockdevPreload::restartUnderPreload(argv, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (char const* role = std::getenv("BHL2_UMOCKDEV_CHILD"))
        return runUMockdevChild(role);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
