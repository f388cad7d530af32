/*
 * Fuzz entry points for the picture readers and for picture drawing, plus the table that names
 * each target. The three image targets share one helper. It gives a member reader of Picture a
 * read-only memory stream over the input and, only when the read succeeds, draws the result into a
 * small canvas. The property target reads a property record first. It then takes the bytes the
 * stream did not consume as a source of small numbers for a picture's size, its pixels, the
 * drawing rectangles, the frame and the scale.
 */
#include "FuzzTargets.h"

#include "GP/MemoryStream.h"
#include "UIA/Picture.h"

#include <algorithm>

namespace BV::UIA::fuzz {

namespace {

using Reader = bool (Picture::*)(GP::Stream&, PictureProperties::eOrientation, bool);

// Reads the bytes with one reader; a picture that was read is drawn once, so
// that its size and contents are used.
int read(std::uint8_t const* data, std::size_t size, Reader reader)
{
    GP::MemoryStream stream;
    stream.init(GP::IStorage::eRead, data, size);
    Picture picture;
    if ((picture.*reader)(stream, PictureProperties::kOrientationVertical, true)) {
        Picture canvas;
        canvas.setSize(32, 32);
        canvas.clear(0xFF808080);
        // At (-3, -3) the picture starts left of and above the 32 by 32 canvas, so the copy is
        // clipped at the top and left edges.
        canvas.putPicture<PictureCombinerFunctors::CopySource>(-3, -3, picture, 0);
    }
    return 0;
}

// Bytes after the property record, read as small numbers.
class Bytes
{
public:
    Bytes(std::uint8_t const* data, std::size_t size) : m_data(data), m_size(size) {}
    int next(int lo, int hi)
    {
        // Once the bytes run out every call reads 0 and returns lo. Otherwise the byte is folded
        // into [lo, hi], e.g. next(1, 40) on byte 45 gives 1 + 45 % 40 = 6. hi must not be below
        // lo.
        const int b = m_pos < m_size ? m_data[m_pos++] : 0;
        return lo + b % (hi - lo + 1);
    }
    std::uint32_t word()
    {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) {
            // Four bytes are packed high byte first, so bytes 01 02 03 04 give 0x01020304; missing
            // bytes count as 0.
            w = (w << 8) | std::uint32_t(next(0, 255));
        }
        return w;
    }

private:
    std::uint8_t const* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace

int png(std::uint8_t const* data, std::size_t size)
{
    return read(data, size, &Picture::readPNG);
}

int jpeg(std::uint8_t const* data, std::size_t size)
{
    return read(data, size, &Picture::readJPG);
}

int tga(std::uint8_t const* data, std::size_t size)
{
    return read(data, size, &Picture::readTGA);
}

int properties(std::uint8_t const* data, std::size_t size)
{
    GP::MemoryStream stream;
    stream.init(GP::IStorage::eRead, data, size);
    Picture picture;
    if (!picture.read(stream)) {
        return 0;
    }
    // A negative position is taken as 0 and a position past the end is cut to size, so the rest
    // always lies within the input.
    const std::size_t used = std::size_t(std::max<std::int64_t>(stream.getPos64(), 0));
    Bytes rest(data + std::min(used, size), size - std::min(used, size));
    // Width and height are 1 to 40, so the pixel loop below writes at most 1600 words.
    if (!picture.setSize(rest.next(1, 40), rest.next(1, 40))) {
        return 0;
    }
    std::uint32_t* pixels = picture.getPixels();
    for (int i = 0; i < picture.getWidth() * picture.getHeight(); ++i) {
        pixels[i] = rest.word();
    }
    // The flags are set up only after every pixel has its value.
    picture.initEmptyAreaFlags();

    Picture canvas;
    canvas.setSize(64, 48);
    canvas.clear(0xFF808080);
    const unsigned frame = unsigned(rest.next(0, 255));
    // The rectangles are (left, top, right, bottom) drawn independently, so they may be inverted
    // (e.g. left 100, right -80) or reach past the 64 by 48 canvas on any side.
    const GP::Rect dst(rest.next(-80, 100), rest.next(-80, 100), rest.next(-80, 150), rest.next(-80, 150));
    const GP::Rect clip(rest.next(-20, 70), rest.next(-20, 50), rest.next(-20, 70), rest.next(-20, 50));
    canvas.putStretched<PictureCombinerFunctors::CopySource>(dst, picture, frame);
    canvas.putStretched<PictureCombinerFunctors::BlendUsingAlpha>(dst, picture, frame, &clip);
    PictureCombiner<PictureCombinerFunctors::DyeUsingAlphaMask>(
        canvas, PictureCombinerFunctors::DyeUsingAlphaMask(0x80FF0000))
        .combineStretchedApplySourceAnimation(dst, picture, frame, nullptr);
    const GP::Rect part(rest.next(-50, 50), rest.next(-50, 50), rest.next(-50, 50), rest.next(-50, 50));
    canvas.putPicture<PictureCombinerFunctors::CopySource>(rest.next(-40, 70), rest.next(-40, 50), picture,
                                                           frame, &part);
    // The factor runs from 0.1 to 3.0 in steps of 0.1.
    const auto scaled = picture.cloneAndScale(float(rest.next(1, 30)) / 10.0f, Picture::kSamplingNearest);
    scaled->initEmptyAreaFlags();
    return 0;
}

std::span<Target const> targets()
{
    static constexpr Target kTargets[] = {
        {"png", png},
        {"jpeg", jpeg},
        {"tga", tga},
        {"properties", properties},
        {"stylesheet", stylesheet},
        {"catalog", catalog},
        {"usb", usb},
    };
    return kTargets;
}

} // namespace BV::UIA::fuzz
