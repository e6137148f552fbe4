#pragma once
// A saved photo read back small, for the contact sheet: libjpeg decodes it
// straight at a fraction of its size, which costs a fraction of a full read.

#include "platform/host/camera.h"

#include <optional>
#include <string>

namespace scan {

// The photo at `path` scaled down by libjpeg's DCT to the smallest size of
// 1/1, 1/2, 1/4 or 1/8 that is still at least `least_width` wide; nothing
// when the file is missing or no JPEG.
std::optional<host::Frame> read_photo_thumbnail(const std::string& path, int least_width);

}  // namespace scan
