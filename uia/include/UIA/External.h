#pragma once
// Handing things to other programs.

namespace BV::UIA {

class External
{
public:
    // Hands the URL (UTF-8) to the desktop's handler for its scheme (the
    // browser for web pages), without a shell. False for null or when the
    // desktop refused it.
    static bool openURL(char const* url);
};

} // namespace BV::UIA
