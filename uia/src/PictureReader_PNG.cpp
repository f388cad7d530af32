// PNG through libpng: decoded straight into the picture rows as 0xAARRGGBB.

#include "UIA/Picture.h"

#include "GP/Stream.h"
#include "PictureReaders.h"

#include <png.h>

#include <csetjmp>

namespace BV::UIA {

namespace {

// Largest ancillary chunk buffered (and only those not skipped below).
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;

// Ancillary chunks libpng would otherwise read into memory.
constexpr png_byte kSkippedChunks[] = {'b', 'K', 'G', 'D', 0, 'c', 'H', 'R', 'M', 0, 'e', 'X', 'I', 'f', 0,
                                       'g', 'A', 'M', 'A', 0, 'h', 'I', 'S', 'T', 0, 'i', 'C', 'C', 'P', 0,
                                       'i', 'T', 'X', 't', 0, 'o', 'F', 'F', 's', 0, 'p', 'C', 'A', 'L', 0,
                                       'p', 'H', 'Y', 's', 0, 's', 'B', 'I', 'T', 0, 's', 'C', 'A', 'L', 0,
                                       's', 'P', 'L', 'T', 0, 's', 'R', 'G', 'B', 0, 't', 'E', 'X', 't', 0,
                                       't', 'I', 'M', 'E', 0, 'z', 'T', 'X', 't', 0};

void readFromStream(png_structp png, png_bytep data, png_size_t length)
{
    auto* stream = static_cast<GP::Stream*>(png_get_io_ptr(png));
    if (stream->read(data, length) != length) {
        png_error(png, "unexpected end of data");
    }
}

[[noreturn]] void jumpBack(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Everything that may jump back from libpng happens here; no object with a
// destructor lives in this frame.
bool decode(png_structp png, png_infop info, Picture& picture, int& colourType)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_user_limits(png, Picture::kMaxReadDimension, Picture::kMaxReadDimension);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // Only the image, its palette and its transparency are used: every other
    // chunk (text, profiles, ...) is skipped unread instead of being buffered
    // at whatever length it declares.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, int(sizeof kSkippedChunks / 5));
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (!DETAIL::acceptableReadSize(width, height)) {
        return false;
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_gray_to_rgb(png);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        break;
    case PNG_COLOR_TYPE_RGB:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_palette_to_rgb(png);
        png_set_bgr(png);
        break;
    default:
        return false;
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Every transformation above ends in four bytes per pixel.
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4) {
        return false;
    }
    if (!picture.setSize(int(width), int(height))) {
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(picture.getRow(int(y))), nullptr);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool Picture::readPNG(GP::Stream& stream, eOrientation, bool detectAlpha)
{
    png_byte signature[8];
    if (stream.read(signature, sizeof signature) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0) {
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, ignoreWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &stream, readFromStream);
    int colourType = -1;
    const bool ok = decode(png, info, *this, colourType);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        return false;
    }
    // A transparency chunk on a gray or RGB image gives real alpha values,
    // but only palette and alpha images count as having an alpha channel.
    const bool alphaType = colourType == PNG_COLOR_TYPE_PALETTE || colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                           colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    setAlphaChannel(detectAlpha && alphaType && DETAIL::hasTranslucentPixel(*this));
    return true;
}

} // namespace BV::UIA
