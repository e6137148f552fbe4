#pragma once
// A camera that plays a YUV4MPEG2 recording (8 bits: 4:2:0, 4:2:2, 4:4:4 or
// mono) at its own frame
// rate: playback starts at the first grab, then follows the clock, skipping
// frames when grabs come late, and holds the last frame at the end.

#include "platform/host/camera.h"

#include <memory>
#include <string>

namespace host {

// Reads the header and indexes every frame at once, so a broken file fails
// here with a CameraError; the pictures themselves are read at grab time.
std::unique_ptr<Camera> open_y4m_camera(const std::string& path);

}  // namespace host
