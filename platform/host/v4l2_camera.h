#pragma once
// A real camera through libv4l2, which converts whatever the device sends to
// BGR24.

#include "platform/host/camera.h"

#include <memory>
#include <string>

namespace host {

// Opens the device at its own default frame size and starts it streaming.
// Throws CameraError, with the system's reason, when the path is not a V4L2
// video capture device that streams, cannot deliver BGR24, or cannot start
// (e.g. another program uses the camera). A device that goes away later is
// closed and looked for again about once a second, at its path or by its
// name at another /dev/videoN; grabs deliver nothing until it is back.
std::unique_ptr<Camera> open_v4l2_camera(const std::string& device);

// True when `path` is a V4L2 device that captures video (cameras also expose
// metadata-only nodes, which are not).
bool is_v4l2_capture_device(const std::string& path);

}  // namespace host
