#pragma once
// PNG pictures held in memory (built-in resources) decoded with their alpha.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

struct bgra_image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;  // rows top first, blue, green, red, alpha (not premultiplied)
};

// Any PNG colour type and depth becomes 8-bit blue, green, red, alpha; a
// picture without alpha is opaque. Throws std::runtime_error saying why for
// data that is not a whole, valid PNG.
bgra_image decode_png_bgra(const std::uint8_t* data, std::size_t size);

}  // namespace host
