/*
 * Reads a PPM, PNG or JPEG file into a Frame of tightly packed blue, green, red rows, choosing the
 * decoder from the first bytes. Each decoder checks the claimed size against max_frame_side before
 * reading pixels, and the PNG and JPEG paths grow the buffer only as rows decode. libpng and
 * libjpeg report errors by longjmp back to a setjmp in decode_png or decode_jpeg, whose frames
 * hold no objects with destructors; read_png and read_jpeg then free the library state and report
 * through fail.
 */
#include "platform/host/image_files.h"
#include "platform/host/file_handle.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it relies on.
#include <jerror.h>
#include <png.h>

namespace host {
namespace {

// Taking long long lets raw header values be checked before they are narrowed to int.
void check_size(const char* format, long long width, long long height) {
    if (width < 1 || height < 1 || width > max_frame_side || height > max_frame_side)
        fail(std::string(format) + " picture size " + std::to_string(width) + "x" + std::to_string(height) +
             " is not between 1x1 and " + std::to_string(max_frame_side) + "x" + std::to_string(max_frame_side));
}

// A tightly packed frame (stride width * 3) with every byte zeroed.
void size_frame(Frame& frame, int width, int height) {
    frame.width = width;
    frame.height = height;
    frame.bgr.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
}

// Makes room for the first `rows` rows of a frame of `all_rows`. A header
// can claim any size: the frame grows as the rows really arrive, so a few
// bytes that claim 8192 x 8192 cost no more than the pixels they hold.
void make_room_for_rows(Frame& frame, std::size_t rows, std::size_t all_rows) {
    // Capacity doubles as rows arrive but never exceeds the full picture; e.g. 300-byte rows in a
    // 1000-row picture reserve 300, 600, 1200, 2400 bytes and so on, at most 300000.
    const std::size_t row_bytes = static_cast<std::size_t>(frame.width) * 3;
    const std::size_t needed = row_bytes * rows;
    if (frame.bgr.size() >= needed) return;
    if (frame.bgr.capacity() < needed)
        frame.bgr.reserve(std::min(std::max(needed, frame.bgr.capacity() * 2), row_bytes * all_rows));
    frame.bgr.resize(needed);
}

// Seeks to the end and back to measure what remains; -1 for a stream that cannot seek, which
// callers then treat as too short.
long long bytes_left(std::FILE* f) {
    const long long here = ftello(f);
    if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
    const long long end = ftello(f);
    if (fseeko(f, here, SEEK_SET) != 0) return -1;
    return end - here;
}

// ---- PPM ------------------------------------------------------------------

class PpmReader {
public:
    explicit PpmReader(std::FILE* f) : f_(f) {}

    // The next number, after whitespace and '#' comments.
    long long number(const char* what) {
        int c = skip_space();
        if (c == EOF) fail("the PPM file is truncated (no " + std::string(what) + ")");
        if (c < '0' || c > '9') fail("the PPM file has a bad " + std::string(what));
        long long value = 0;
        int digits = 0;
        while (c >= '0' && c <= '9') {
            // Nine digits are plenty for any sane value and cannot overflow.
            if (++digits > 9) fail("the PPM file has an absurd " + std::string(what));
            value = value * 10 + (c - '0');
            c = std::getc(f_);
        }
        // The byte ending the number is pushed back, so end_of_header can check that exactly one
        // whitespace byte follows.
        if (c != EOF) std::ungetc(c, f_);
        return value;
    }

    // Exactly one whitespace byte separates the header from binary samples.
    void end_of_header() {
        const int c = std::getc(f_);
        if (c == EOF) fail("the PPM file is truncated (no pixels)");
        if (!is_space(c)) fail("the PPM file has a bad header");
    }

private:
    static bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    int skip_space() {
        int c = std::getc(f_);
        // A '#' starts a comment running to the end of the line, so comments may sit between any
        // two header fields.
        while (c != EOF && (is_space(c) || c == '#')) {
            if (c == '#')
                while (c != EOF && c != '\n') c = std::getc(f_);
            c = std::getc(f_);
        }
        return c;
    }

    std::FILE* f_;
};

Frame read_ppm(std::FILE* f, bool binary) {
    // Skips the two signature bytes read_image_file has already checked.
    std::fseek(f, 2, SEEK_SET);
    PpmReader reader(f);
    const long long width = reader.number("width");
    const long long height = reader.number("height");
    const long long maxval = reader.number("maximum value");
    check_size("PPM", width, height);
    if (maxval < 1 || maxval > 65535) fail("the PPM maximum value " + std::to_string(maxval) + " is not 1..65535");

    const std::size_t samples = static_cast<std::size_t>(width * height * 3);
    // Rescales to 0..255, rounding to nearest; e.g. maxval 15 maps 7 to (1785 + 7) / 15 = 119 and
    // 15 to 255.
    auto scale = [maxval](long long v) {
        return static_cast<std::uint8_t>(maxval == 255 ? v : (v * 255 + maxval / 2) / maxval);
    };
    Frame frame;
    if (binary) {
        reader.end_of_header();
        // A maximum above 255 means two bytes per sample, most significant first.
        const std::size_t bytes_per_sample = maxval > 255 ? 2 : 1;
        std::vector<std::uint8_t> raw;
        // The size check comes before allocation, so a short file claiming a large picture fails
        // without reserving the claimed bytes.
        if (bytes_left(f) < static_cast<long long>(samples * bytes_per_sample)) fail("the PPM file is truncated");
        raw.resize(samples * bytes_per_sample);
        if (std::fread(raw.data(), 1, raw.size(), f) != raw.size()) fail("the PPM file is truncated");
        size_frame(frame, static_cast<int>(width), static_cast<int>(height));
        // i - i % 3 + 2 - i % 3 swaps the first and third sample of each pixel: offsets 0, 1, 2 go
        // to 2, 1, 0.
        for (std::size_t i = 0; i < samples; ++i) {
            const long long v = bytes_per_sample == 2 ? (raw[2 * i] << 8 | raw[2 * i + 1]) : raw[i];
            if (v > maxval) fail("the PPM file has a sample above its maximum value");
            // Samples come red, green, blue; frames hold blue, green, red.
            frame.bgr[i - i % 3 + 2 - i % 3] = scale(v);
        }
    } else {
        // Every text sample takes at least two bytes ("0 "); refuse before
        // allocating when the file cannot hold the pixels it claims.
        if (bytes_left(f) < static_cast<long long>(samples * 2 - 1)) fail("the PPM file is truncated");
        size_frame(frame, static_cast<int>(width), static_cast<int>(height));
        for (std::size_t i = 0; i < samples; ++i) {
            const long long v = reader.number("sample");
            if (v > maxval) fail("the PPM file has a sample above its maximum value");
            frame.bgr[i - i % 3 + 2 - i % 3] = scale(v);
        }
    }
    return frame;
}

// ---- PNG ------------------------------------------------------------------

struct PngProblem {
    // Both buffers are filled by the libpng callbacks and read after the jump out; snprintf
    // truncates to fit.
    char message[256] = {};
    char warning[128] = {};  // libpng often explains an error in a warning just before it
};

void png_fail(png_structp png, png_const_charp message) {
    auto* problem = static_cast<PngProblem*>(png_get_error_ptr(png));
    if (problem->warning[0] != '\0')
        std::snprintf(problem->message, sizeof problem->message, "%s (%s)", message, problem->warning);
    else
        std::snprintf(problem->message, sizeof problem->message, "%s", message);
    // Control resumes at the setjmp in decode_png, which then returns false.
    png_longjmp(png, 1);
}

void png_note_warning(png_structp png, png_const_charp message) {
    auto* problem = static_cast<PngProblem*>(png_get_error_ptr(png));
    std::snprintf(problem->warning, sizeof problem->warning, "%s", message);
}

// Only plain values live in this frame, so jumping back out of libpng skips
// no destructor; everything with one belongs to the caller.
bool decode_png(png_structp png, png_infop info, PngProblem& problem, Frame& frame) {
    if (setjmp(png_jmpbuf(png))) return false;
    // libpng itself rejects larger sides during png_read_info, reporting through png_fail.
    png_set_user_limits(png, max_frame_side, max_frame_side);
    png_read_info(png, info);
    // Warnings about the header are dropped so they are not attached to a later pixel error.
    problem.warning[0] = '\0';  // only warnings about the pixels matter from here
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width < 1 || height < 1 || width > static_cast<png_uint_32>(max_frame_side) ||
        height > static_cast<png_uint_32>(max_frame_side)) {
        std::snprintf(problem.message, sizeof problem.message, "PNG picture size %ux%u is absurd",
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        return false;
    }
    png_set_expand(png);  // palette and small grey levels to 8 bits, transparency to alpha
    // Together these transforms bring every PNG colour type to 8-bit blue, green, red, which the
    // row size check below confirms.
    png_set_scale_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 3) {
        std::snprintf(problem.message, sizeof problem.message, "unsupported PNG pixel layout");
        return false;
    }
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    // An interlaced picture comes in passes over all its rows.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            // Room is made row by row, so a file ending early fails after allocating only the rows
            // it delivered; later passes find the rows already there.
            make_room_for_rows(frame, y + 1, height);
            png_read_row(png, frame.bgr.data() + static_cast<std::size_t>(y) * width * 3, nullptr);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

Frame read_png(std::FILE* f) {
    std::rewind(f);
    PngProblem problem;
    // problem is the error pointer handed to png_fail and png_note_warning.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &problem, png_fail, png_note_warning);
    if (png == nullptr) fail("out of memory reading the PNG file");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        fail("out of memory reading the PNG file");
    }
    png_init_io(png, f);
    Frame frame;
    const bool ok = decode_png(png, info, problem, frame);
    // The read structures are destroyed before fail, whether decoding succeeded or not.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) fail(std::string("broken PNG file: ") + problem.message);
    return frame;
}

// ---- JPEG -----------------------------------------------------------------

struct JpegErrors {
    // manager stays the first member because jpeg_fail casts cinfo->err back to JpegErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    const char* reason = nullptr;  // set for problems found here rather than by libjpeg
};

void jpeg_fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

// Warnings stay quiet, except the pixels ending too soon, at the end of the
// file or at a marker: libjpeg would pad the picture with grey, but a cut
// file is a broken file.
void jpeg_message(j_common_ptr cinfo, int level) {
    // In libjpeg a level of -1 marks a warning about corrupt data; higher levels are trace
    // messages.
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        jpeg_fail(cinfo);
}

bool decode_jpeg(jpeg_decompress_struct& cinfo, JpegErrors& errors, Frame& frame) {
    if (setjmp(errors.jump)) return false;
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width < 1 || cinfo.image_height < 1 ||
        cinfo.image_width > static_cast<JDIMENSION>(max_frame_side) ||
        cinfo.image_height > static_cast<JDIMENSION>(max_frame_side)) {
        errors.reason = "the picture size is absurd";
        return false;
    }
    // JCS_EXT_BGR makes libjpeg-turbo emit rows already in frame order.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    // output_components is known only after jpeg_start_decompress.
    if (cinfo.output_components != 3) {
        errors.reason = "unsupported colours";
        return false;
    }
    frame.width = static_cast<int>(cinfo.output_width);
    frame.height = static_cast<int>(cinfo.output_height);
    // One scanline at a time, so the buffer grows only as far as the data really decodes.
    while (cinfo.output_scanline < cinfo.output_height) {
        make_room_for_rows(frame, cinfo.output_scanline + 1, cinfo.output_height);
        JSAMPROW row = frame.bgr.data() + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

Frame read_jpeg(std::FILE* f) {
    std::rewind(f);
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_fail;
    errors.manager.emit_message = jpeg_message;
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    Frame frame;
    const bool ok = decode_jpeg(cinfo, errors, frame);
    std::string message;
    if (!ok) {
        if (errors.reason != nullptr) {
            message = errors.reason;
        } else {
            // The message is formatted from the error manager before jpeg_destroy_decompress frees
            // the decoder.
            char text[JMSG_LENGTH_MAX] = {};
            errors.manager.format_message(reinterpret_cast<j_common_ptr>(&cinfo), text);
            message = text;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    if (!ok) fail("broken JPEG file: " + message);
    return frame;
}

}  // namespace

Frame read_image_file(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) fail("cannot open the file: " + std::string(std::strerror(errno)));
    std::array<unsigned char, 8> magic{};
    // Up to eight bytes are read, enough for the longest signature, PNG's.
    const std::size_t got = std::fread(magic.data(), 1, magic.size(), file.get());
    if (got == 0)
        fail(std::ferror(file.get()) ? "cannot read the file: " + std::string(std::strerror(errno))
                                     : std::string("the file is empty"));

    static constexpr std::array<unsigned char, 8> png_magic{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // PNG needs all eight signature bytes, JPEG starts FF D8 FF, P6 is binary PPM and P3 its text
    // form; each reader rewinds or seeks itself.
    if (got == 8 && magic == png_magic) return read_png(file.get());
    if (got >= 3 && magic[0] == 0xff && magic[1] == 0xd8 && magic[2] == 0xff) return read_jpeg(file.get());
    if (got >= 2 && magic[0] == 'P' && (magic[1] == '6' || magic[1] == '3'))
        return read_ppm(file.get(), magic[1] == '6');
    fail("the file is not a PPM, PNG or JPEG picture");
}

}  // namespace host
