#pragma once
// A small picture to draw the scan's plots and sheets on, saved as PNG.

#include "platform/host/camera.h"

#include <cstdint>
#include <memory>
#include <string>

namespace host {
class Font;
class new_file;
}  // namespace host

namespace scan {

struct Colour {
    std::uint8_t r, g, b;
};

class Picture {
public:
    Picture(int width, int height, Colour background);
    int width() const { return width_; }
    int height() const { return height_; }

    void fill(int x, int y, int w, int h, Colour c);  // clipped to the picture
    void line(int x0, int y0, int x1, int y1, Colour c);
    void dashed_horizontal(int x0, int x1, int y, Colour c);
    // Text with its top-left corner at (x, y), in the plain face; returns
    // its width.
    int text(int x, int y, const std::string& utf8, Colour c);
    int text_width(const std::string& utf8) const;
    int text_height() const;
    // `frame` brought to w x h by averaging the pixels each cell covers.
    void paste_scaled(const host::Frame& frame, int x, int y, int w, int h);
    Colour at(int x, int y) const;

    void save_png(const std::string& path) const;
    // Into a file being made, for its writer to commit with the others.
    void save_png(host::new_file& out) const;

private:
    void put(int x, int y, Colour c);
    int width_, height_;
    std::vector<std::uint8_t> bgr_;
    std::shared_ptr<const host::Font> font_;
};

}  // namespace scan
