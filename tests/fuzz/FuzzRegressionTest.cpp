// Every saved input of tests/fuzz/regressions/<target>/ (inputs that once
// crashed a target, and hostile files made by hand) runs through its target.
// A crash or a sanitizer report fails the test.

#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace BV::UIA::fuzz {
namespace {

TEST(FuzzRegressions, SavedInputsRunCleanly)
{
    const std::filesystem::path root = QDQ7_FUZZ_REGRESSIONS;
    for (Target const& target : targets()) {
        const std::filesystem::path folder = root / target.name;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        int inputs = 0;
        for (auto const& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().filename() == "README") {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            SCOPED_TRACE(entry.path().string());
            target.run(bytes.data(), bytes.size()); // must neither crash nor trip a sanitizer
            ++inputs;
        }
        EXPECT_GT(inputs, 0) << "no saved inputs for " << target.name;
    }
}

} // namespace
} // namespace BV::UIA::fuzz
