/*
 * Builds test images and ICC profiles as byte vectors in memory. encodePng runs libpng through
 * writePng, whose setjmp catches libpng's errors and whose write callback appends to the output
 * vector; the libpng structures are destroyed whichever way writing ends. encodeJpeg uses
 * libjpeg's memory destination and copies the malloc'd buffer out. iccChunks cuts a profile into
 * APP2 payloads for JpegSpec::app2. The three profile builders create Little CMS profiles, which
 * saveProfile serialises and closes. convert and readFile let a test make other formats with
 * ImageMagick and load the result.
 */
#include "ImageFiles.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace BV::UIA::test {

namespace {

void appendToBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the output vector passed to png_set_write_fn below.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered, so a flush has nothing to do.
void flushNothing(png_structp) {}

bool writePng(png_structp png, png_infop info, PngSpec const& spec, Bytes& out)
{
    // libpng long-jumps back here on any error, making the call return false; encodePng then still
    // destroys the structures.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, &out, appendToBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Each palette entry takes three bytes, so a 12-byte palette gives 4 entries.
    if (!spec.palette.empty()) {
        png_set_PLTE(png, info, reinterpret_cast<png_colorp>(const_cast<std::uint8_t*>(spec.palette.data())),
                     int(spec.palette.size() / 3));
    }
    // Palette alpha takes precedence; the single transparent colour is used only without it.
    if (!spec.paletteAlpha.empty()) {
        png_set_tRNS(png, info, const_cast<png_bytep>(spec.paletteAlpha.data()),
                     int(spec.paletteAlpha.size()), nullptr);
    } else if (spec.transparentColour) {
        png_color_16 colour{};
        colour.red = spec.trnsRed;
        colour.green = spec.trnsGreen;
        colour.blue = spec.trnsBlue;
        colour.gray = spec.trnsGray;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    // Each row takes an equal share of spec.rows; for example, 18 bytes at height 2 give rows of 9
    // bytes.
    const std::size_t stride = spec.rows.size() / std::size_t(spec.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y) {
        rows.push_back(const_cast<png_bytep>(spec.rows.data()) + std::size_t(y) * stride);
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

Bytes encodePng(PngSpec const& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool ok = writePng(png, info, spec, out);
    png_destroy_write_struct(&png, &info);
    // A failed write is reported here, while whatever bytes were written are still returned.
    EXPECT_TRUE(ok);
    return out;
}

Bytes encodeJpeg(JpegSpec const& spec)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets buffer and size as compression runs.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(spec.width);
    cinfo.image_height = JDIMENSION(spec.height);
    cinfo.input_components = spec.components;
    // Any component count other than 1 or 3 is treated as CMYK.
    cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 98, TRUE);
    if (spec.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    // Markers have to follow jpeg_start_compress and precede the first scanline, so the APP2
    // payloads are written here, in spec order.
    for (Bytes const& marker : spec.app2) {
        jpeg_write_marker(&cinfo, JPEG_APP0 + 2, marker.data(), unsigned(marker.size()));
    }
    const std::size_t stride = std::size_t(spec.width) * spec.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are taken from samples at next_scanline × width × components bytes.
        JSAMPROW row = const_cast<JSAMPROW>(spec.samples.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    // The buffer from jpeg_mem_dest is released with free once copied.
    std::free(buffer);
    return out;
}

std::vector<Bytes> iccChunks(Bytes const& profile, int count)
{
    std::vector<Bytes> chunks;
    // Chunk length is rounded up: 10 bytes in 3 chunks gives parts of 4, taking bytes 0–4, 4–8 and
    // 8–10; when count exceeds the profile size, trailing chunks carry only the header.
    const std::size_t part = (profile.size() + std::size_t(count) - 1) / std::size_t(count);
    for (int seq = 1; seq <= count; ++seq) {
        Bytes chunk{
            'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, std::uint8_t(seq), std::uint8_t(count)};
        const std::size_t from = std::min(profile.size(), part * std::size_t(seq - 1));
        const std::size_t to = std::min(profile.size(), from + part);
        chunk.insert(chunk.end(), profile.begin() + std::ptrdiff_t(from),
                     profile.begin() + std::ptrdiff_t(to));
        chunks.push_back(chunk);
    }
    return chunks;
}

namespace {

Bytes saveProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only reports the size; the second fills the buffer.
    EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
    Bytes bytes(size);
    EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
    // The profile is closed here, so callers hand it over and must not use it afterwards.
    cmsCloseProfile(profile);
    return bytes;
}

cmsCIExyY const kD65{0.3127, 0.3290, 1.0};

struct CmykCargo
{
    cmsHTRANSFORM toLab;
    bool swap;
};

// Sampler for the CLUT, with inputs 0..65535 per ink: all inks 0 give r = g = b = 1, and full cyan
// gives red 0. The result is converted from sRGB to Lab and stored in Lab's 16-bit encoding.
int sampleCmyk(cmsUInt16Number const in[], cmsUInt16Number out[], void* cargo)
{
    auto const* c = static_cast<CmykCargo const*>(cargo);
    const double k = 1.0 - in[3] / 65535.0;
    double rgb[3] = {(1.0 - in[0] / 65535.0) * k, (1.0 - in[1] / 65535.0) * k, (1.0 - in[2] / 65535.0) * k};
    // Exchanging green and blue here makes the profile's conversion differ from the plain formula.
    if (c->swap) {
        std::swap(rgb[1], rgb[2]);
    }
    cmsCIELab lab;
    cmsDoTransform(c->toLab, rgb, &lab, 1);
    cmsFloat2LabEncoded(out, &lab);
    return TRUE;
}

} // namespace

Bytes swappedRgbProfile()
{
    const cmsCIExyYTRIPLE primaries{{0.30, 0.60, 1.0}, {0.64, 0.33, 1.0}, {0.15, 0.06, 1.0}};
    // One gamma curve serves all three channels and is freed once the profile is built.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&kD65, &primaries, curves);
    cmsFreeToneCurve(gamma);
    return saveProfile(profile);
}

Bytes grayProfile()
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsFreeToneCurve(gamma);
    return saveProfile(profile);
}

Bytes cmykProfile(bool swapGreenBlue)
{
    cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    CmykCargo cargo{cmsCreateTransform(sRGB, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0),
                    swapGreenBlue};
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    // Nine grid points for each of the four inputs make 9^4 = 6561 table entries, each filled by
    // sampleCmyk with the cargo.
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sampleCmyk, &cargo, 0);
    // lutAtoBType needs curves around the table; identity ones do.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(pipeline);
    // The transform is needed only while sampling, so it is deleted after the tags are written.
    cmsDeleteTransform(cargo.toLab);
    cmsCloseProfile(sRGB);
    cmsCloseProfile(lab);
    return saveProfile(profile);
}

bool convert(std::string const& arguments)
{
    // Output and errors are discarded; only the exit status reports the result.
    const std::string command = "convert " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

Bytes readFile(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace BV::UIA::test
