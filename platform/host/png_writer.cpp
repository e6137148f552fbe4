#include "platform/host/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <png.h>

namespace host {
namespace {

struct png_write_problem {
    char message[256] = {};
};

void png_write_fail(png_structp png, png_const_charp message) {
    auto* problem = static_cast<png_write_problem*>(png_get_error_ptr(png));
    std::snprintf(problem->message, sizeof problem->message, "%s", message);
    png_longjmp(png, 1);
}

void png_write_warning(png_structp, png_const_charp) {}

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
bool encode(png_structp png, png_infop info, std::FILE* f, const picture& p) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
                 p.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    if (p.bytes_per_pixel == 4 && !p.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < p.height; ++y) png_write_row(png, p.pixels + static_cast<std::size_t>(y) * p.stride);
    png_write_end(png, info);
    return true;
}

}  // namespace

void write_png(const std::string& path, int width, int height, const std::uint8_t* pixels, std::size_t stride,
               int bytes_per_pixel, bool alpha) {
    const auto fail = [&](const std::string& why) {
        throw std::runtime_error("cannot write the PNG file " + path + ": " + why);
    };
    if (width < 1 || height < 1 || width > 1000000 || height > 1000000)
        fail("picture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
    if (bytes_per_pixel != 3 && bytes_per_pixel != 4)
        fail(std::to_string(bytes_per_pixel) + " bytes a pixel (3 or 4 are written)");
    if (alpha && bytes_per_pixel != 4) fail("alpha needs 4 bytes a pixel");
    if (pixels == nullptr) fail("no pixels");
    if (stride < static_cast<std::size_t>(width) * bytes_per_pixel) fail("rows overlap (stride too small)");

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fail(std::strerror(errno));
    png_write_problem problem;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &problem, png_write_fail, png_write_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (info == nullptr)
        std::snprintf(problem.message, sizeof problem.message, "out of memory");
    else
        ok = encode(png, info, f, {width, height, pixels, stride, bytes_per_pixel, alpha});
    png_destroy_write_struct(&png, &info);
    // A full disk often shows only when the last buffer goes out.
    const bool flushed = std::fflush(f) == 0;
    const int flush_errno = errno;
    const bool closed = std::fclose(f) == 0;
    if (ok && !(flushed && closed)) {
        ok = false;
        std::snprintf(problem.message, sizeof problem.message, "%s", std::strerror(flushed ? errno : flush_errno));
    }
    if (!ok) {
        std::remove(path.c_str());
        fail(problem.message);
    }
}

}  // namespace host
