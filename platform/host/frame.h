#pragma once
// One picture as cameras deliver it, in a buffer the receiver hands them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// Rows top first, 3 bytes per pixel in blue, green, red order, each row
// `stride()` bytes after the one above. The bytes after a row's pixels are
// zero. Whoever hands a frame to a camera says how its rows are padded
// (`row_alignment`: 1, none; 4, a DIB's) and the camera keeps that,
// writing into the buffer it finds.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
    // Each row takes a multiple of this many bytes; at least 1.
    std::size_t row_alignment = 1;

    // The bytes a row `row_width` pixels wide takes in this frame.
    std::size_t stride_for(int row_width) const {
        const std::size_t bytes = static_cast<std::size_t>(row_width > 0 ? row_width : 0) * 3;
        const std::size_t alignment = row_alignment > 1 ? row_alignment : 1;
        return (bytes + alignment - 1) / alignment * alignment;
    }
    std::size_t stride() const { return stride_for(width); }
    std::uint8_t* row(int y) { return bgr.data() + stride() * static_cast<std::size_t>(y); }
    const std::uint8_t* row(int y) const { return bgr.data() + stride() * static_cast<std::size_t>(y); }

    // Makes the frame `new_width` x `new_height`, keeping its storage when
    // that is large enough, and zeroes the padding of every row; the pixels
    // are then the caller's to write.
    void shape(int new_width, int new_height);
    // Zeroes the bytes after each row's pixels, for writers that may store
    // past a row's end.
    void clear_padding();
};

// Copies the picture `from` (its rows whole) into `to` at the stride `to`
// asks, reusing its storage.
void copy_picture(const Frame& from, Frame& to);

}  // namespace host
