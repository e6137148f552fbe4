#pragma once
// A real camera through libv4l2. Pictures in the common YUV and RGB
// layouts are converted here, to full-range colours; anything else (MJPEG
// above all) is decoded by libv4l2 to BGR24.

#include "platform/host/camera.h"

#include <memory>
#include <string>
#include <vector>

namespace host {

// What the user asked of the device before the program connects, as
// v4l2-ctl would set it; 0 leaves the device's own setting.
struct CameraRequest {
    int width = 0;
    int height = 0;
    int fps = 0;
};

// Opens the device (at its own current frame size unless `request` asks for
// one) and starts it streaming. Throws CameraError, with the system's
// reason, when the path is not a V4L2 video capture device that streams,
// cannot deliver its pictures in a layout read here or as BGR24, does not
// offer the asked size or rate, or cannot start (e.g. another program uses
// the camera). A device that goes away later is closed and looked for again
// about once a second, at its path or by its name at another /dev/videoN;
// grabs deliver nothing until it is back.
std::unique_ptr<Camera> open_v4l2_camera(const std::string& device, const CameraRequest& request = {});

// True when `path` is a V4L2 device that captures video, single- or
// multi-planar (cameras also expose metadata-only nodes, which are not).
bool is_v4l2_capture_device(const std::string& path);

// The capture devices under /dev, in number order.
std::vector<std::string> v4l2_capture_devices();

// A few lines for each capture device: its node, name and bus, then each
// of its own picture formats with the sizes and frame rates it offers.
std::string list_v4l2_cameras();

}  // namespace host
