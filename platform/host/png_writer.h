#pragma once
// Writing pictures as PNG files.

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

class new_file;

// Writes `height` rows of `width` pixels, top row first, each row starting
// `stride` bytes after the one above. A pixel is blue, green, red
// (bytes_per_pixel 3) or blue, green, red and a fourth byte (4) that is
// alpha when `alpha` is set and ignored otherwise; the file is RGB, or RGBA
// with alpha. An existing file is replaced once the new one is whole; a
// link at the name is replaced, never followed. Throws std::runtime_error
// naming the path and the reason, the old file left as it was.
void write_png(const std::string& path, int width, int height, const std::uint8_t* pixels, std::size_t stride,
               int bytes_per_pixel, bool alpha = false);
// The same into a file being made, left for its writer to commit (with
// other files, say). Throws as above, `out` abandoned.
void write_png(new_file& out, int width, int height, const std::uint8_t* pixels, std::size_t stride,
               int bytes_per_pixel, bool alpha = false);

}  // namespace host
