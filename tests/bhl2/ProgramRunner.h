#pragma once
// Runs another program to its end, for the tests that drive programs against
// the emulated kernel USB interface.

#include <string>
#include <utility>
#include <vector>

namespace BV::BHL2::Testing {

// A program run to its end: its exit status (128 + the signal when a signal
// ended it; -1 when it could not be started) and what it wrote.
struct tProgram
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program (found on PATH) with this process's environment, changed by
// `environment` (a null value removes the variable).
tProgram runProgram(std::vector<std::string> const& arguments,
                    std::vector<std::pair<char const*, char const*>> const& environment = {});

// The user id nobody's processes run as in the permission tests.
inline constexpr char const* kOtherUser = "65534";

// The command prefix that runs a program as that user, without privileges.
std::vector<std::string> asOtherUser();

inline bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace BV::BHL2::Testing
