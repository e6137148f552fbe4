/*
 * Encodes BGR or BGRA rows as an 8-bit PNG with libpng, sending the bytes to a new_file. The
 * arguments are checked first. Any libpng error, including a failed write, is recorded in
 * png_write_problem and jumps back to encode, which then returns false; write_png frees libpng's
 * structures and abandons the file before throwing. The path overload creates the replacing file,
 * writes into it, then commits it.
 */
#include "platform/host/png_writer.h"

#include "platform/host/files.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <png.h>

namespace host {
namespace {

struct png_write_problem {
    char message[256] = {};
    new_file* out = nullptr;
};

// Every png_error ends here: the message is kept, truncated to fit, and control jumps back to
// encode's setjmp.
void png_write_fail(png_structp png, png_const_charp message) {
    auto* problem = static_cast<png_write_problem*>(png_get_error_ptr(png));
    std::snprintf(problem->message, sizeof problem->message, "%s", message);
    png_longjmp(png, 1);
}

void png_write_warning(png_structp, png_const_charp) {}

// libpng's own buffer sits before this, so each call is a block of bytes.
void png_write_bytes(png_structp png, png_bytep data, png_size_t size) {
    auto* problem = static_cast<png_write_problem*>(png_get_error_ptr(png));
    std::size_t written = 0;
    const file_error error = problem->out->write_all(data, size, written);
    // A failed write becomes a libpng error, so its text is what the caller's exception reports.
    if (error != file_error::none) png_error(png, file_error_text(error));
}

void png_flush_nothing(png_structp) {}

struct picture {
    int width;
    int height;
    const std::uint8_t* pixels;
    std::size_t stride;
    int bytes_per_pixel;
    bool alpha;
};

// Only plain values live in this frame, so jumping back out of libpng skips
// no destructor.
bool encode(png_structp png, png_infop info, png_write_problem& problem, const picture& p) {
    // A second, non-zero return means png_write_fail jumped here.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &problem, png_write_bytes, png_flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
                 p.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    // For four-byte pixels without alpha, libpng drops the fourth byte of each pixel, so the file
    // is RGB.
    if (p.bytes_per_pixel == 4 && !p.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    // Widened before multiplying, so a large y times stride cannot overflow int.
    for (int y = 0; y < p.height; ++y) png_write_row(png, p.pixels + static_cast<std::size_t>(y) * p.stride);
    png_write_end(png, info);
    return true;
}

[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw std::runtime_error("cannot write the PNG file " + path + ": " + why);
}

}  // namespace

void write_png(new_file& out, int width, int height, const std::uint8_t* pixels, std::size_t stride,
               int bytes_per_pixel, bool alpha) {
    const std::string path = out.path();
    const auto refuse = [&](const std::string& why) {
        out.abandon();
        fail(path, why);
    };
    if (!out.is_open()) refuse("the file is not open");
    if (width < 1 || height < 1 || width > 1000000 || height > 1000000)
        refuse("picture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
    if (bytes_per_pixel != 3 && bytes_per_pixel != 4)
        refuse(std::to_string(bytes_per_pixel) + " bytes a pixel (3 or 4 are written)");
    if (alpha && bytes_per_pixel != 4) refuse("alpha needs 4 bytes a pixel");
    if (pixels == nullptr) refuse("no pixels");
    // Each row needs width times bytes_per_pixel bytes, so width 10 at 4 bytes a pixel needs a
    // stride of at least 40.
    if (stride < static_cast<std::size_t>(width) * bytes_per_pixel) refuse("rows overlap (stride too small)");

    png_write_problem problem;
    problem.out = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &problem, png_write_fail, png_write_warning);
    // The info struct is only made once the write struct exists; if either is missing, the failure
    // is reported as out of memory.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info == nullptr)
        std::snprintf(problem.message, sizeof problem.message, "out of memory");
    else
        ok = encode(png, info, problem, {width, height, pixels, stride, bytes_per_pixel, alpha});
    // Runs on success and failure alike, before refuse throws.
    png_destroy_write_struct(&png, &info);
    if (!ok) refuse(problem.message);
}

void write_png(const std::string& path, int width, int height, const std::uint8_t* pixels, std::size_t stride,
               int bytes_per_pixel, bool alpha) {
    new_file out;
    if (const file_error error = new_file::create_replacing(path, out); error != file_error::none)
        fail(path, file_error_text(error));
    write_png(out, width, height, pixels, stride, bytes_per_pixel, alpha);
    // Reached only when the encode threw nothing; commit is what puts the new file at the path.
    if (const file_error error = out.commit(); error != file_error::none) fail(path, file_error_text(error));
}

}  // namespace host
