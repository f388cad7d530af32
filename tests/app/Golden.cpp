/*
 * Loads and saves pictures as PNG, with each pixel packed into 0xRRGGBB, and compares two pictures
 * pixel by pixel with masked rectangles left out. difference counts the unmasked differing pixels
 * and their bounding box. paintMasks marks what the comparison skipped, so a saved picture shows
 * it.
 */
#include "Golden.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace qdq7test {

namespace {

struct tFileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, tFileCloser>;

bool inside(tRect const& r, int x, int y)
{
    // Rectangles are half-open: one at x 10 with width 5 covers x 10 to 14.
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

bool masked(std::vector<tRect> const& masks, int x, int y)
{
    return std::any_of(masks.begin(), masks.end(), [&](tRect const& r) { return inside(r, x, y); });
}

} // namespace

bool readPng(std::filesystem::path const& path, tImage& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // The file is converted to 8-bit RGB whatever its own format: three bytes a pixel, with rows
    // packed.
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgb.resize(std::size_t(png.width) * png.height);
    for (std::size_t i = 0; i < image.rgb.size(); ++i)
        image.rgb[i] = (std::uint32_t(bytes[3 * i]) << 16) | (std::uint32_t(bytes[3 * i + 1]) << 8) | bytes[3 * i + 2];
    return true;
}

bool writePng(std::filesystem::path const& path, tImage const& image)
{
    std::vector<unsigned char> bytes(image.rgb.size() * 3);
    for (std::size_t i = 0; i < image.rgb.size(); ++i) {
        bytes[3 * i] = (image.rgb[i] >> 16) & 0xFF;
        bytes[3 * i + 1] = (image.rgb[i] >> 8) & 0xFF;
        bytes[3 * i + 2] = image.rgb[i] & 0xFF;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    // Missing folders on the way are made; this overload throws when it cannot.
    std::filesystem::create_directories(path.parent_path());
    File file(std::fopen(path.c_str(), "wb"));
    return file && png_image_write_to_stdio(&png, file.get(), 0, bytes.data(), 0, nullptr);
}

tDifference difference(tImage const& a, tImage const& b, std::vector<tRect> const& masks)
{
    tDifference d;
    if (a.width != b.width || a.height != b.height) {
        // Pictures of different sizes are not compared: pixels is -1 and bounds stays empty.
        d.pixels = -1;
        return d;
    }
    // The bounds start inverted, so the first differing pixel sets all four.
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y) && !masked(masks, x, y)) {
                ++d.pixels;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (d.pixels > 0)
        d.bounds = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return d;
}

void paintMasks(tImage& image, std::vector<tRect> const& masks)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (masked(masks, x, y))
                image.rgb[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] = 0xFF00FF;
}

} // namespace qdq7test
