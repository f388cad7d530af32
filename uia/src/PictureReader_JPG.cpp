// JPEG through libjpeg, colour-managed to sRGB with Little CMS 2 when the file
// embeds an ICC profile. Decoded one scanline at a time straight into the
// picture rows.

#include "UIA/Picture.h"

#include "GP/Stream.h"
#include "PictureReaders.h"

#include <lcms2.h>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <vector>

#include <jpeglib.h>
// jerror.h needs jpeglib.h first.
#include <jerror.h>

namespace BV::UIA {

namespace {

// Progressive files can ask for any number of scans; more than this is not an
// image but an attempt to keep the decoder busy.
constexpr int kMaxScans = 1000;
// Memory the decoder may use for whole-image buffers (progressive files).
constexpr long kMaxDecoderMemory = 512L << 20;

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void ignoreMessage(j_common_ptr, int) {}
void ignoreOutput(j_common_ptr) {}

void limitScans(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        cinfo->err->msg_code = JERR_NOT_COMPILED; // any error ends the decoding
        cinfo->err->error_exit(cinfo);
    }
}

// The data source: the stream read in blocks of up to 512 bytes; skips beyond
// the buffer seek the stream. The end of the stream before the decoder is done
// is an error (a truncated file fails instead of being padded with gray).
struct SourceManager
{
    jpeg_source_mgr pub;
    GP::Stream* stream;
    JOCTET buffer[512];
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    const std::size_t n = src->stream->read(src->buffer, sizeof src->buffer);
    if (n == 0) {
        cinfo->err->msg_code = JERR_INPUT_EOF;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    if (count <= 0) {
        return;
    }
    if (std::size_t(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= std::size_t(count);
        return;
    }
    const long beyond = count - long(src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
    src->stream->seek64(beyond, GP::IStorage::eSeekCur); // a failure shows at the next read
}

enum class eInput
{
    Gray,
    RGB,
    CMYK,        // plain ink values
    InvertedCMYK // ink values stored inverted (files with an Adobe marker)
};

struct Decoder
{
    jpeg_decompress_struct cinfo;
    ErrorManager error;
    SourceManager source;
    jpeg_progress_mgr progress;
    eInput input = eInput::RGB;
};

// Phase 1: header and colour space. Only plain data in this frame (libjpeg
// jumps back into it).
bool readHeader(Decoder& d)
{
    if (setjmp(d.error.jump)) {
        return false;
    }
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&d.cinfo, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    if (!DETAIL::acceptableReadSize(d.cinfo.image_width, d.cinfo.image_height)) {
        return false;
    }
    switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        d.cinfo.out_color_space = JCS_GRAYSCALE;
        d.input = eInput::Gray;
        break;
    case JCS_RGB:
    case JCS_YCbCr:
        d.cinfo.out_color_space = JCS_RGB;
        d.input = eInput::RGB;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        d.cinfo.out_color_space = JCS_CMYK;
        d.input = d.cinfo.saw_Adobe_marker ? eInput::InvertedCMYK : eInput::CMYK;
        break;
    default:
        return false;
    }
    return true;
}

// The embedded ICC profile: the APP2 "ICC_PROFILE" markers numbered 1 to
// count, all with the same count, their payloads in sequence order. Empty when
// a chunk is missing, repeated or inconsistent.
std::vector<std::uint8_t> embeddedProfile(jpeg_decompress_struct const& cinfo)
{
    static constexpr char kTag[12] = "ICC_PROFILE";
    jpeg_saved_marker_ptr chunks[256] = {};
    int count = 0;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || m->data_length < 14 || std::memcmp(m->data, kTag, 12) != 0) {
            continue;
        }
        const int seq = m->data[12];
        const int total = m->data[13];
        if (count == 0) {
            count = total;
        }
        if (total != count || seq < 1 || seq > count || chunks[seq]) {
            return {};
        }
        chunks[seq] = m;
    }
    std::vector<std::uint8_t> profile;
    for (int seq = 1; seq <= count; ++seq) {
        if (!chunks[seq]) {
            return {};
        }
        profile.insert(profile.end(), chunks[seq]->data + 14, chunks[seq]->data + chunks[seq]->data_length);
    }
    return profile;
}

// Converts one scanline of the decoder's output into picture pixels whose
// alpha is already 0xFF.
struct RowConverter
{
    cmsHTRANSFORM transform = nullptr; // RGB, and CMYK with a profile
    eInput input = eInput::RGB;

    void operator()(JSAMPLE const* in, std::uint32_t* out, int width) const
    {
        if (transform) {
            cmsDoTransform(transform, in, out, cmsUInt32Number(width));
            return;
        }
        for (int x = 0; x < width; ++x) {
            std::uint32_t r, g, b;
            if (input == eInput::Gray) {
                r = g = b = in[x];
            } else {
                // Without a profile: the plain conversion of ink coverage.
                JSAMPLE const* p = in + 4 * x;
                const bool inverted = input == eInput::InvertedCMYK;
                const std::uint32_t k = inverted ? p[3] : 255u - p[3];
                auto paper = [&](JSAMPLE v) { return ((inverted ? v : 255u - v) * k + 127) / 255; };
                r = paper(p[0]);
                g = paper(p[1]);
                b = paper(p[2]);
            }
            out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
};

// Phase 2: decompression into the picture.
bool decompress(Decoder& d, Picture& picture, RowConverter const& convert)
{
    if (setjmp(d.error.jump)) {
        return false;
    }
    jpeg_start_decompress(&d.cinfo);
    const int width = int(d.cinfo.output_width);
    const int height = int(d.cinfo.output_height);
    if (!DETAIL::acceptableReadSize(width, height) || !picture.setSize(width, height)) {
        return false;
    }
    picture.clear(0xFFFFFFFF);
    JSAMPARRAY line = d.cinfo.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&d.cinfo), JPOOL_IMAGE,
                                                d.cinfo.output_width * d.cinfo.output_components, 1);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const int y = int(d.cinfo.output_scanline);
        if (jpeg_read_scanlines(&d.cinfo, line, 1) != 1) {
            return false;
        }
        convert(line[0], picture.getRow(y), width);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

// lcms handles released on every path.
struct ColourManagement
{
    cmsHPROFILE embedded = nullptr;
    cmsHPROFILE sRGB = nullptr;
    cmsHTRANSFORM transform = nullptr;
    ~ColourManagement()
    {
        if (transform) {
            cmsDeleteTransform(transform);
        }
        if (embedded) {
            cmsCloseProfile(embedded);
        }
        if (sRGB) {
            cmsCloseProfile(sRGB);
        }
    }
};

bool createTransform(Decoder const& d, ColourManagement& cm)
{
    if (d.input == eInput::Gray) {
        return true; // expanded to gray RGB, profiles are not used
    }
    const std::vector<std::uint8_t> profile = embeddedProfile(d.cinfo);
    if (!profile.empty()) {
        // An unreadable profile counts as none; a readable one for another
        // colour space is rejected rather than shown with wrong colours.
        cm.embedded = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
        if (cm.embedded &&
            cmsGetColorSpace(cm.embedded) != (d.input == eInput::RGB ? cmsSigRgbData : cmsSigCmykData)) {
            return false;
        }
    }
    const cmsUInt32Number format = d.input == eInput::RGB            ? TYPE_RGB_8
                                   : d.input == eInput::InvertedCMYK ? TYPE_CMYK_8_REV
                                                                     : TYPE_CMYK_8;
    if (cm.embedded) {
        cm.sRGB = cmsCreate_sRGBProfile();
        cm.transform =
            cm.sRGB ? cmsCreateTransform(cm.embedded, format, cm.sRGB, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0)
                    : nullptr;
        return cm.transform != nullptr;
    }
    if (d.input == eInput::RGB) {
        // Format conversion only; the alpha byte is left as it is.
        cm.transform = cmsCreateTransform(nullptr, format, nullptr, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                          cmsFLAGS_NULLTRANSFORM);
        return cm.transform != nullptr;
    }
    return true; // CMYK without a profile: converted by RowConverter
}

} // namespace

bool Picture::readJPG(GP::Stream& stream, eOrientation, bool detectAlpha)
{
    Decoder d{};
    d.cinfo.err = jpeg_std_error(&d.error.pub);
    d.error.pub.error_exit = jumpBack;
    d.error.pub.emit_message = ignoreMessage;
    d.error.pub.output_message = ignoreOutput;
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    d.progress.progress_monitor = limitScans;
    d.cinfo.progress = &d.progress;
    d.source.stream = &stream;
    d.source.pub.init_source = initSource;
    d.source.pub.fill_input_buffer = fillInputBuffer;
    d.source.pub.skip_input_data = skipInputData;
    d.source.pub.resync_to_restart = jpeg_resync_to_restart;
    d.source.pub.term_source = termSource;
    d.cinfo.src = &d.source.pub;

    bool ok = readHeader(d);
    if (ok) {
        ColourManagement cm;
        ok = createTransform(d, cm) && decompress(d, *this, RowConverter{cm.transform, d.input});
    }
    jpeg_destroy_decompress(&d.cinfo);
    if (ok && detectAlpha) {
        setAlphaChannel(false);
    }
    return ok;
}

} // namespace BV::UIA
