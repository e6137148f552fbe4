#pragma once
// The pixel layouts of V4L2 cameras that are turned into BGR rows here
// rather than by libv4lconvert, which passes limited-range luma through
// unexpanded (black comes out at 16, white at 235) and knows only one set of
// colour coefficients.

#include "platform/host/camera.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

struct PictureLayout {
    std::uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;   // bytes per line of the first plane
    bool full_range = false;  // YUV values 0-255 rather than 16-235 (luma) and 16-240 (chroma)
    bool bt709 = false;       // the HD colour coefficients rather than the SD ones
};

// True for the layouts picture_to_bgr converts: packed and planar 4:2:2 and
// 4:2:0 YUV, 24-bit RGB and BGR, grey, and MJPEG (decoded with libjpeg,
// which fills in the standard Huffman tables webcams leave out).
bool converted_here(std::uint32_t fourcc);

// True for MJPEG and JPEG, whose pictures have no fixed size.
bool compressed(std::uint32_t fourcc);

// The bytes a whole picture of `layout` fills; 0 for a compressed layout
// or one not converted here.
std::size_t picture_bytes(const PictureLayout& layout);

// The smallest first-plane stride a picture of `width` pixels can have.
std::size_t least_stride(std::uint32_t fourcc, int width);

// Converts one picture (`bytes` bytes at `source`, at least
// picture_bytes(layout) of them) into `out`, shaped to the layout's size at
// the stride `out` asks, with full-range colours. False, with `out` left as it was, for a JPEG
// picture that cannot be decoded or is not of the layout's size.
bool picture_to_bgr(const PictureLayout& layout, const std::uint8_t* source, std::size_t bytes, Frame& out);

// The four characters of a pixel format, e.g. "YUYV".
std::string fourcc_name(std::uint32_t fourcc);

}  // namespace host
