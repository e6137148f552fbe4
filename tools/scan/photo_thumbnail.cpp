/*
 * Decodes a JPEG file into a host::Frame of BGR bytes with libjpeg, scaled by the coarsest of 1/8,
 * 1/4 or 1/2 whose width still reaches least_width, otherwise at full size. read_photo_thumbnail
 * opens the file and sets an error manager whose error_exit longjmps back into decode, which then
 * returns false. Reading's destructor then destroys the decompressor and closes the file on every
 * path.
 */
#include "tools/scan/photo_thumbnail.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace scan {
namespace {

struct Errors {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer leads back here
    std::jmp_buf jump;
};

// Never returns to libjpeg: control lands at decode's setjmp, which yields false.
void error_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1); }
// Keeps libjpeg from printing warnings and errors.
void no_message(j_common_ptr) {}

// Everything libjpeg touches lives here, outside the frame that jumps.
struct Reading {
    std::FILE* file = nullptr;
    jpeg_decompress_struct info{};
    Errors errors{};
    bool created = false;
    ~Reading() {
        if (created) jpeg_destroy_decompress(&info);
        if (file != nullptr) std::fclose(file);
    }
};

bool decode(Reading& r, int least_width, host::Frame& out) {
    // Must come before any libjpeg call, so that a failure anywhere below returns here.
    if (setjmp(r.errors.jump) != 0) return false;
    jpeg_create_decompress(&r.info);
    // Set at once, so that a jump from any later call still has the decompressor destroyed.
    r.created = true;
    jpeg_stdio_src(&r.info, r.file);
    jpeg_read_header(&r.info, TRUE);
    r.info.out_color_space = JCS_EXT_BGR;
    r.info.scale_num = 1;
    r.info.scale_denom = 1;
    // A 4000-pixel-wide photo with least_width 400 gives 4000/8 = 500, so 1/8; with 600, 500 falls
    // short and 1/4 gives 1000.
    for (unsigned denom : {8u, 4u, 2u})
        if (r.info.image_width / denom >= static_cast<unsigned>(least_width)) {
            r.info.scale_denom = denom;
            break;
        }
    jpeg_start_decompress(&r.info);
    out.width = static_cast<int>(r.info.output_width);
    out.height = static_cast<int>(r.info.output_height);
    out.bgr.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    while (r.info.output_scanline < r.info.output_height) {
        // Each scanline is written straight into its place in out.bgr, three bytes per pixel.
        JSAMPROW row = out.bgr.data() + static_cast<std::size_t>(r.info.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&r.info, &row, 1);
    }
    jpeg_finish_decompress(&r.info);
    return true;
}

}  // namespace

std::optional<host::Frame> read_photo_thumbnail(const std::string& path, int least_width) {
    Reading r;
    r.file = std::fopen(path.c_str(), "rb");
    if (r.file == nullptr) return std::nullopt;
    r.info.err = jpeg_std_error(&r.errors.manager);
    r.errors.manager.error_exit = error_exit;
    r.errors.manager.output_message = no_message;
    host::Frame out;
    if (!decode(r, least_width, out)) return std::nullopt;
    return out;
}

}  // namespace scan
