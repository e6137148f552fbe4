/*
 * Decodes a whole PNG held in memory into 8-bit BGRA with libpng's simplified read API: the header
 * is read first so the size can be checked, then the pixels go straight into the output buffer.
 */
#include "platform/host/png_image.h"

#include "platform/host/camera.h"

#include <stdexcept>
#include <string>

#include <png.h>

namespace host {

bgra_image decode_png_bgra(const std::uint8_t* data, std::size_t size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (data == nullptr || !png_image_begin_read_from_memory(&image, data, size))
        throw std::runtime_error(std::string("broken PNG data: ") + (data == nullptr ? "none" : image.message));
    // Checked before the buffer is sized, so a header claiming a huge picture takes no memory.
    if (image.width < 1 || image.height < 1 || image.width > static_cast<png_uint_32>(max_frame_side) ||
        image.height > static_cast<png_uint_32>(max_frame_side)) {
        png_image_free(&image);
        throw std::runtime_error("PNG picture size " + std::to_string(image.width) + "x" +
                                 std::to_string(image.height) + " is absurd");
    }
    image.format = PNG_FORMAT_BGRA;
    bgra_image out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // Four bytes a pixel with rows packed, so a 3x2 picture takes 24 bytes; the row stride of 0 on
    // the next line asks for that packed, top-first layout.
    out.bgra.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.bgra.data(), 0, nullptr))
        throw std::runtime_error(std::string("broken PNG data: ") + image.message);
    return out;
}

}  // namespace host
