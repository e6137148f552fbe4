/*
 * Sizes frames with padded rows and copies pictures between frames whose padding differs. shape
 * keeps large enough storage and zeroes the padding, so copy_picture moves only pixels or the
 * whole buffer.
 */
#include "platform/host/frame.h"

#include <algorithm>
#include <cstring>

namespace host {

void Frame::shape(int new_width, int new_height) {
    width = std::max(new_width, 0);
    height = std::max(new_height, 0);
    // E.g. width 5 with row_alignment 4 needs 16-byte rows: 15 of pixels, 1 of padding.
    const std::size_t bytes = stride() * static_cast<std::size_t>(height);
    // A buffer too small is replaced rather than grown: growing would copy
    // the old picture first.
    if (bgr.capacity() < bytes) bgr = std::vector<std::uint8_t>();
    bgr.resize(bytes);
    clear_padding();
}

void Frame::clear_padding() {
    const std::size_t pixels = static_cast<std::size_t>(width) * 3;
    const std::size_t padding = stride() - pixels;
    if (padding == 0) return;
    for (int y = 0; y < height; ++y) std::memset(row(y) + pixels, 0, padding);
}

void copy_picture(const Frame& from, Frame& to) {
    to.shape(from.width, from.height);
    const std::size_t pixels = static_cast<std::size_t>(from.width) * 3;
    // Equal strides mean equal sizes, so one copy takes the pixels and the already zero padding
    // together.
    if (from.stride() == to.stride()) {
        std::memcpy(to.bgr.data(), from.bgr.data(), to.bgr.size());
        return;
    }
    for (int y = 0; y < from.height; ++y) std::memcpy(to.row(y), from.row(y), pixels);
}

}  // namespace host
