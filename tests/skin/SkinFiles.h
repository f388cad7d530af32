#pragma once
// The skin as the tests see it: its source folder (SVG drawings, stylesheets)
// and the folder the build made from it (rendered pictures, copies).

#include "UIA/Picture.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace BV::test::skin {

std::filesystem::path sourceDir();
std::filesystem::path buildDir();

// The names (stems) of the SVG drawings in the source folder, sorted.
std::vector<std::string> drawingNames();

// The files below dir (relative paths, sorted); none when dir does not exist.
std::vector<std::filesystem::path> filesBelow(std::filesystem::path const& dir);

std::vector<std::uint8_t> readBytes(std::filesystem::path const& path);

// The picture read with the program's own reader; null when it cannot be read.
std::unique_ptr<UIA::Picture> readPicture(std::filesystem::path const& path);

} // namespace BV::test::skin
