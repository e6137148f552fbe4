#include "platform/host/camera.h"

namespace host {

std::unique_ptr<Camera> open_camera(const std::string& setting) {
    if (setting == "none") return nullptr;
    throw CameraError("unknown camera setting '" + setting + "'");
}

std::string default_camera_setting() { return "none"; }

}  // namespace host
