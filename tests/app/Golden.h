#pragma once
// Golden pictures of the program's window: PNG files kept in the repository,
// compared pixel by pixel with what the display shows.

#include "XSession.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qdq7test {

struct tRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

bool readPng(std::filesystem::path const& path, tImage& image);
bool writePng(std::filesystem::path const& path, tImage const& image);

// Where two pictures of one size differ, leaving out the masked rectangles.
struct tDifference
{
    long pixels = 0;
    tRect bounds; // of the differing pixels
};
tDifference difference(tImage const& a, tImage const& b, std::vector<tRect> const& masks);

// Masked pixels painted over in one colour, so that a saved picture shows
// what was left out of the comparison.
void paintMasks(tImage& image, std::vector<tRect> const& masks);

} // namespace qdq7test
