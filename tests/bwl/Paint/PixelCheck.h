#pragma once
// Pictures compared pixel by pixel with what the test computes for every
// device pixel, and small pictures built for the tests.

#include "UIA/Picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>

namespace bwltest {

using namespace BV;

using PixelFunction = std::function<std::uint32_t(int x, int y)>;

// Colours the painting tests share; kSentinel marks pixels nothing may paint.
constexpr std::uint32_t kRed = 0xFFC00000;
constexpr std::uint32_t kGreen = 0xFF00C000;
constexpr std::uint32_t kBlue = 0xFF0000C0;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kSentinel = 0xFF123456;

inline std::string hex(std::uint32_t v)
{
    std::ostringstream s;
    s << "0x" << std::hex << std::setw(8) << std::setfill('0') << v;
    return s.str();
}

// Every pixel of the picture equals expected(x, y); the failure names the
// number of differing pixels and the first few.
inline ::testing::AssertionResult pixelsAre(UIA::Picture const& picture, PixelFunction const& expected)
{
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x) {
            std::uint32_t const want = expected(x, y);
            std::uint32_t const got = picture.getPixel(x, y);
            if (want != got && wrong++ < 6)
                first << " (" << x << "," << y << ") is " << hex(got) << " not " << hex(want) << ";";
        }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << wrong << " of " << picture.getWidth() * picture.getHeight() << " pixels differ:" << first.str();
}

// A picture of w x h pixels computed per pixel.
inline std::shared_ptr<UIA::Picture> makePicture(int w, int h, PixelFunction const& pixel, bool alpha)
{
    auto picture = std::make_shared<UIA::Picture>();
    picture->setSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture->getRow(y)[x] = pixel(x, y);
    picture->setAlphaChannel(alpha);
    return picture;
}

// The normal (not legacy) plotting arithmetic: colour c over destination d.
inline std::uint32_t over(std::uint32_t d, std::uint32_t c)
{
    unsigned const sa = c >> 24;
    if (sa == 255)
        return c;
    unsigned const dA = d >> 24;
    unsigned const m = (255 - sa) * dA;
    unsigned const outA = sa + (m + 127) / 255;
    if (outA == 0)
        return 0;
    auto channel = [&](int shift) {
        unsigned const S = (c >> shift) & 0xFF, D = (d >> shift) & 0xFF;
        unsigned v = (S * sa + (m * D + 127) / 255 + outA / 2) / outA;
        return std::min(v, 255u) << shift;
    };
    return (std::min(outA, 255u) << 24) | channel(16) | channel(8) | channel(0);
}

} // namespace bwltest
