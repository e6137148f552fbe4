#pragma once
// A camera that shows one picture file (PPM, PNG or JPEG) on every grab.

#include "platform/host/camera.h"

#include <memory>
#include <string>

namespace host {

// Loads the picture at once, so a missing or broken file fails here with a
// CameraError saying why, never later at a grab.
std::unique_ptr<Camera> open_still_camera(const std::string& path);

}  // namespace host
