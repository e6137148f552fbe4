#pragma once
// Reading picture files into frames.

#include "platform/host/camera.h"

#include <string>

namespace host {

// Reads a PPM (P6 or P3), PNG or JPEG file, recognised by its first bytes,
// into a BGR frame. PNG palettes, grey levels and 16-bit samples become 8-bit
// colour; alpha is dropped. Throws CameraError saying what is wrong for a
// missing, truncated, unknown or broken file, or one whose size is 0 or more
// than max_frame_side on a side (checked before any pixel memory is taken).
// Pixel memory is taken as the pixels are found, never for a size that
// only a header claims.
Frame read_image_file(const std::string& path);

}  // namespace host
