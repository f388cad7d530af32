#pragma once
// Small pictures written as rows of letters: the pixel of letter c is the
// opaque word 0xFF0000cc, so that expected results read like the source.

#include "UIA/Picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace BV::UIA::test {

inline std::uint32_t letter(char c)
{
    return 0xFF000000u | std::uint8_t(c);
}

inline void fillFromRows(Picture& p, std::vector<std::string> const& rows)
{
    ASSERT_TRUE(p.setSize(int(rows.at(0).size()), int(rows.size())));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            p.getRow(int(y))[x] = letter(rows[y][x]);
        }
    }
}

// Letters of an opaque picture; '?' for a pixel that is not a letter word.
inline std::vector<std::string> toRows(Picture const& p)
{
    std::vector<std::string> rows;
    for (int y = 0; y < p.getHeight(); ++y) {
        std::string row;
        for (int x = 0; x < p.getWidth(); ++x) {
            const std::uint32_t v = p.getPixel(x, y);
            row += (v >> 8) == 0xFF0000u ? char(v & 0xFF) : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::string> blankRows(int w, int h, char c = '.')
{
    return std::vector<std::string>(std::size_t(h), std::string(std::size_t(w), c));
}

} // namespace BV::UIA::test
