/*
 * Holds a picture as packed BGR bytes, three per pixel, row after row, and draws on it. Every
 * drawing method writes through put, which drops pixels outside the picture, so shapes and text
 * may overhang the edges. Text is drawn from a mask rendered by the font opened in the
 * constructor. paste_scaled resizes a frame by averaging boxes of source pixels, and save_png
 * hands the bytes to host::write_png.
 */
#include "tools/scan/picture.h"

#include "platform/host/fonts.h"
#include "platform/host/png_writer.h"

#include <algorithm>
#include <cstdlib>

namespace scan {

Picture::Picture(int width, int height, Colour background)
    : width_(width),
      height_(height),
      bgr_(static_cast<std::size_t>(width) * height * 3),
      font_(host::Font::open("Tahoma", 13)) {
    fill(0, 0, width, height, background);
}

void Picture::put(int x, int y, Colour c) {
    // Pixels outside the picture are skipped without error.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = bgr_.data() + (static_cast<std::size_t>(y) * width_ + x) * 3;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

Colour Picture::at(int x, int y) const {
    const std::uint8_t* p = bgr_.data() + (static_cast<std::size_t>(y) * width_ + x) * 3;
    // Stored as b, g, r, returned in Colour's r, g, b order.
    return {p[2], p[1], p[0]};
}

void Picture::fill(int x, int y, int w, int h, Colour c) {
    // Clips the rectangle first: x = -5 and w = 10 on a picture 100 wide paints columns 0 to 4.
    const int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) put(xx, yy, c);
}

void Picture::line(int x0, int y0, int x1, int y1, Colour c) {
    // Bresenham's line with a combined error term; dy is kept negative.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        put(x0, y0, c);
        // Both endpoints are drawn.
        if (x0 == x1 && y0 == y1) return;
        const int e2 = 2 * error;
        if (e2 >= dy) error += dy, x0 += sx;
        if (e2 <= dx) error += dx, y0 += sy;
    }
}

void Picture::dashed_horizontal(int x0, int x1, int y, Colour c) {
    // Five pixels on, three off, counted from absolute x, so dashes line up across separate calls.
    for (int x = x0; x <= x1; ++x)
        if (x % 8 < 5) put(x, y, c);
}

int Picture::text(int x, int y, const std::string& utf8, Colour c) {
    const host::TextMask mask = font_->render(utf8);
    for (int yy = 0; yy < mask.height; ++yy)
        for (int xx = 0; xx < mask.width; ++xx)
            if (mask.at(xx, yy)) put(x + xx, y + yy, c);
    // The width of the rendered mask, which is also how far the caller moves along.
    return mask.width;
}

int Picture::text_width(const std::string& utf8) const { return font_->text_width(utf8); }
int Picture::text_height() const { return font_->text_height(); }

void Picture::paste_scaled(const host::Frame& frame, int x, int y, int w, int h) {
    if (frame.width <= 0 || frame.height <= 0 || w <= 0 || h <= 0) return;
    for (int ty = 0; ty < h; ++ty) {
        // Downscaling a 1000-row frame to 100 gives cell row 3 source rows 30 to 39; upscaling 50
        // rows to 100 gives rows 1 to 1, as sy1 is at least sy0 + 1, so n is never zero.
        const int sy0 = static_cast<int>(static_cast<long long>(ty) * frame.height / h);
        const int sy1 = std::max(sy0 + 1, static_cast<int>(static_cast<long long>(ty + 1) * frame.height / h));
        for (int tx = 0; tx < w; ++tx) {
            const int sx0 = static_cast<int>(static_cast<long long>(tx) * frame.width / w);
            const int sx1 = std::max(sx0 + 1, static_cast<int>(static_cast<long long>(tx + 1) * frame.width / w));
            unsigned long sum[3] = {0, 0, 0}, n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx, ++n) {
                    const std::uint8_t* p = frame.bgr.data() + (static_cast<std::size_t>(sy) * frame.width + sx) * 3;
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                }
            // sum[2] holds red, since the source is BGR and Colour takes r first.
            put(x + tx, y + ty,
                {static_cast<std::uint8_t>(sum[2] / n), static_cast<std::uint8_t>(sum[1] / n),
                 static_cast<std::uint8_t>(sum[0] / n)});
        }
    }
}

void Picture::save_png(const std::string& path) const {
    // Row stride is width * 3 bytes, three channels.
    host::write_png(path, width_, height_, bgr_.data(), static_cast<std::size_t>(width_) * 3, 3);
}

void Picture::save_png(host::new_file& out) const {
    host::write_png(out, width_, height_, bgr_.data(), static_cast<std::size_t>(width_) * 3, 3);
}

}  // namespace scan
