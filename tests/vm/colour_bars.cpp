/*
 * Measures the eight 75 % bars in an RGB image and also builds and loads such images. check
 * averages a window in the middle of each bar across the lower part of the picture, then compares
 * each channel with lit or 0 within tolerance. ideal paints the bars as they should come out, and
 * read_jpeg decodes a file into the same Image layout. check and ideal both index the one bar
 * table, so its order and colours set what each of them expects.
 */
#include "colour_bars.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>

namespace colour_bars {
namespace {

// One bar's name and which of its channels are lit.
struct Bar {
    const char* name;
    // Each channel is 0 or 1; check and ideal multiply it by lit, so 1 becomes 191 and 0 stays 0.
    int r, g, b;  // 1: lit
};

// Left to right: check's i-th window and ideal's i-th eighth of the width both read entry i.
constexpr Bar bars[8] = {{"white", 1, 1, 1},   {"yellow", 1, 1, 0}, {"cyan", 0, 1, 1}, {"green", 0, 1, 0},
                         {"magenta", 1, 0, 1}, {"red", 1, 0, 0},    {"blue", 0, 0, 1}, {"black", 0, 0, 0}};

}  // namespace

Verdict check(const Image& image) {
    Verdict v;
    // At 16 by 4 pixels every window still holds at least one pixel, which keeps the division by n
    // further down from dividing by zero. With width 16, bar 0 takes x from 0 to 1; with height 4,
    // y takes rows 2 to 3.
    v.pass = image.width >= 16 && image.height >= 4;
    if (!v.pass) {
        v.report = "picture too small";
        return v;
    }
    // The rows from 60 % to 90 % of the height, below the camera's text; for 360 rows that is 216
    // up to 323.
    const int y0 = image.height * 6 / 10, y1 = image.height * 9 / 10;
    for (int i = 0; i < 8; ++i) {
        // The middle half of bar i, which spans 4i/32 to (4i+4)/32 of the width; at 640 wide, bar
        // 0's window is x 20 to 60 of 0 to 80.
        const int x0 = image.width * (4 * i + 1) / 32, x1 = image.width * (4 * i + 3) / 32;
        long sum[3] = {0, 0, 0}, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                for (int c = 0; c < 3; ++c)
                    sum[c] += image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + c];
        const int want[3] = {bars[i].r * lit, bars[i].g * lit, bars[i].b * lit};
        char line[128];
        bool ok = true;
        int got[3];
        for (int c = 0; c < 3; ++c) {
            // Rounded mean: adding n/2 before dividing rounds half up instead of truncating.
            got[c] = static_cast<int>((sum[c] + n / 2) / n);
            ok = ok && std::abs(got[c] - want[c]) <= tolerance;
        }
        std::snprintf(line, sizeof line, "%-7s %3d %3d %3d (want %3d %3d %3d)%s\n", bars[i].name, got[0], got[1],
                      got[2], want[0], want[1], want[2], ok ? "" : "  WRONG");
        v.report += line;
        // Every bar is measured and reported even after one has failed, so the report always has
        // eight lines.
        v.pass = v.pass && ok;
    }
    return v;
}

Image ideal(int width, int height) {
    Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // x*8/width picks the bar: at 640 wide, x 0 to 79 is white and x 80 to 159 is yellow.
            const Bar& bar = bars[x * 8 / width];
            std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(bar.r * lit);
            p[1] = static_cast<std::uint8_t>(bar.g * lit);
            p[2] = static_cast<std::uint8_t>(bar.b * lit);
        }
    return image;
}

Image read_jpeg(const std::string& path) {
    // fclose runs when read_jpeg returns or throws.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw std::runtime_error("cannot open " + path);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    // A decode error ends the whole process with status 3 and never returns to the caller; only a
    // file that cannot be opened throws.
    jerr.error_exit = [](j_common_ptr) { std::exit(3); };  // a broken photo ends the check as failed
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file.get());
    jpeg_read_header(&cinfo, TRUE);
    // Set after reading the header and before starting decompression, so that each output pixel is
    // three bytes in Image's red, green, blue order.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    Image image{static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), {}};
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Points libjpeg at the Image row for the current scanline; each read writes that row and
        // moves output_scanline on by one.
        JSAMPROW row = &image.rgb[static_cast<std::size_t>(cinfo.output_scanline) * image.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

}  // namespace colour_bars
