#pragma once
// The fuzz targets: each takes arbitrary bytes and must neither crash nor
// allocate without bound. Run by libFuzzer (scripts/fuzz) and, over the saved
// inputs in tests/fuzz/regressions/<name>/, by the normal tests.

#include <cstddef>
#include <cstdint>
#include <span>

namespace BV::UIA::fuzz {

struct Target
{
    char const* name;
    int (*run)(std::uint8_t const* data, std::size_t size);
};

int png(std::uint8_t const* data, std::size_t size);
int jpeg(std::uint8_t const* data, std::size_t size);
int tga(std::uint8_t const* data, std::size_t size);
// A property record, then a small picture drawn with it (nine-slice,
// strips, empty-area flags, scaling).
int properties(std::uint8_t const* data, std::size_t size);
// Stylesheets: a main one and up to three it may import, separated by NUL
// bytes, parsed with imports served from memory.
int stylesheet(std::uint8_t const* data, std::size_t size);
// A message catalog (.mo).
int catalog(std::uint8_t const* data, std::size_t size);
// The device, configuration and string descriptors of a USB device, read
// through discovery, the device information and the DFU interface search.
int usb(std::uint8_t const* data, std::size_t size);

std::span<Target const> targets();

} // namespace BV::UIA::fuzz
