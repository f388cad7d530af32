// TGA true-colour images (types 2 and 10) at 16, 24 and 32 bits per pixel.
// TGA is little-endian by definition; the stream's byte order is not used.

#include "UIA/Picture.h"

#include "GP/Stream.h"
#include "PictureReaders.h"

#include <algorithm>
#include <vector>

namespace BV::UIA {

namespace {

struct tHeader
{
    std::uint8_t idLength, colourMapType, imageType;
    std::uint16_t colourMapStart, colourMapLength;
    std::uint8_t colourMapDepth;
    std::uint16_t xOrigin, yOrigin, width, height;
    std::uint8_t pixelDepth, descriptor;
};

std::uint16_t le16(std::uint8_t const* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

bool readHeader(GP::Stream& stream, tHeader& h)
{
    std::uint8_t b[18];
    if (stream.read(b, sizeof b) != sizeof b) {
        return false;
    }
    h = {b[0],        b[1],         b[2],         le16(b + 3),  le16(b + 5), b[7],
         le16(b + 8), le16(b + 10), le16(b + 12), le16(b + 14), b[16],       b[17]};
    return true;
}

// One pixel of the file (bytes blue, green, red[, alpha], or a 16-bit value)
// as a picture word.
std::uint32_t toPixel(std::uint8_t const* p, int bytes)
{
    switch (bytes) {
    case 4:
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    case 3:
        return 0xFF000000u | std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    default: {
        // x RRRRR GGGGG BBBBB; the value 0 is the transparent pixel.
        const std::uint32_t v = le16(p);
        if (v == 0) {
            return 0;
        }
        return 0xFF000000u | ((v << 9) & 0xF80000u) | ((v << 6) & 0xF800u) | ((v & 0x1Fu) << 3);
    }
    }
}

// Bytes left in the stream from the current position, or -1 when unknown.
std::int64_t remainingBytes(GP::Stream& stream)
{
    const std::int64_t pos = stream.getPos64();
    if (pos < 0 || !stream.seek64(0, GP::IStorage::eSeekEnd)) {
        return -1;
    }
    const std::int64_t end = stream.getPos64();
    if (!stream.seek64(pos, GP::IStorage::eSeekSet)) {
        return -1;
    }
    return end - pos;
}

bool readRaw(GP::Stream& stream, Picture& picture, int bytes)
{
    const int width = picture.getWidth();
    if (bytes == 4) {
        const std::size_t n = std::size_t(width) * picture.getHeight() * 4;
        return stream.read(picture.getPixels(), n) == n;
    }
    std::vector<std::uint8_t> line(std::size_t(width) * bytes);
    for (int y = 0; y < picture.getHeight(); ++y) {
        if (stream.read(line.data(), line.size()) != line.size()) {
            return false;
        }
        std::uint32_t* row = picture.getRow(y);
        for (int x = 0; x < width; ++x) {
            row[x] = toPixel(&line[std::size_t(x) * bytes], bytes);
        }
    }
    return true;
}

// Run-length packets: a header byte h with bit 7 set repeats the following
// pixel (h & 0x7F) + 1 times, otherwise h + 1 literal pixels follow. Packets
// may cross rows; a packet reaching beyond the image is an error.
bool readRunLength(GP::Stream& stream, Picture& picture, int bytes)
{
    std::uint32_t* out = picture.getPixels();
    const std::size_t total = std::size_t(picture.getWidth()) * picture.getHeight();
    std::uint8_t packet[128 * 4];
    for (std::size_t done = 0; done < total;) {
        std::uint8_t h = 0;
        if (stream.read(&h, 1) != 1) {
            return false;
        }
        const std::size_t count = (h & 0x7Fu) + 1u;
        if (count > total - done) {
            return false;
        }
        if (h & 0x80) {
            if (stream.read(packet, std::size_t(bytes)) != std::size_t(bytes)) {
                return false;
            }
            std::fill_n(out + done, count, toPixel(packet, bytes));
        } else {
            if (stream.read(packet, count * bytes) != count * bytes) {
                return false;
            }
            for (std::size_t i = 0; i < count; ++i) {
                out[done + i] = toPixel(packet + i * bytes, bytes);
            }
        }
        done += count;
    }
    return true;
}

} // namespace

bool Picture::readTGA(GP::Stream& stream, eOrientation, bool detectAlpha)
{
    tHeader h;
    if (!readHeader(stream, h) || (h.imageType != 2 && h.imageType != 10)) {
        return false;
    }
    const int bytes = h.pixelDepth == 32 ? 4 : h.pixelDepth == 24 ? 3 : h.pixelDepth == 16 ? 2 : 0;
    if (bytes == 0 || !DETAIL::acceptableReadSize(h.width, h.height)) {
        return false;
    }
    // The image id and a colour map (allowed, but unused, with true colour)
    // come before the pixels.
    const std::int64_t skip =
        h.idLength +
        (h.colourMapType == 1 ? std::int64_t(h.colourMapLength) * ((h.colourMapDepth + 7) / 8) : 0);
    if (skip > 0 && !stream.seek64(skip, GP::IStorage::eSeekCur)) {
        return false;
    }
    // Refuse before allocating when the data cannot cover the image: raw
    // pixels need all their bytes, run-length packets at least one header and
    // one pixel per 128 pixels.
    const std::int64_t pixels = std::int64_t(h.width) * h.height;
    const std::int64_t needed = h.imageType == 2 ? pixels * bytes : (pixels + 127) / 128 * (1 + bytes);
    const std::int64_t available = remainingBytes(stream);
    if (available >= 0 && available < needed) {
        return false;
    }
    if (!setSize(h.width, h.height)) {
        return false;
    }
    if (detectAlpha) {
        setAlphaChannel(false);
    }
    if (!(h.imageType == 2 ? readRaw(stream, *this, bytes) : readRunLength(stream, *this, bytes))) {
        return false;
    }
    if (detectAlpha && bytes != 3 && DETAIL::hasTranslucentPixel(*this)) {
        setAlphaChannel(true);
    }
    if ((h.descriptor & 0x20) == 0) { // stored bottom-up
        for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(getRow(top), getRow(top) + m_width, getRow(bottom));
        }
    }
    return true;
}

bool Picture::readDetect(GP::Stream& stream, eOrientation orientation, bool detectAlpha)
{
    const std::int64_t start = stream.getPos64();
    if (readPNG(stream, orientation, detectAlpha)) {
        return true;
    }
    stream.seek64(start, GP::IStorage::eSeekSet);
    if (readJPG(stream, orientation, detectAlpha)) {
        return true;
    }
    stream.seek64(start, GP::IStorage::eSeekSet);
    return readTGA(stream, orientation, detectAlpha);
}

} // namespace BV::UIA
