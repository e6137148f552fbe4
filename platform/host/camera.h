#pragma once
// Cameras of the real machine, behind one interface. Backends, one table
// (camera_backends): a V4L2 device when there is one, else none; and, only
// when named, the built-in storm simulator, a still image and recordings
// (Y4M, or any video file FFmpeg's libraries decode). The emulated capture
// driver list (platform/win) holds one of these as driver 0.

#include "platform/host/frame.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// Raised when a camera cannot be opened: a missing or broken file, an absurd
// size, a device that is not a camera. The message says what and why.
class CameraError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest frame side any camera accepts. Larger sizes are refused as
// absurd before anything is allocated for them.
inline constexpr int max_frame_side = 8192;

class Camera {
public:
    virtual ~Camera() = default;

    // Delivers the picture the camera shows at `now_ms` (the session clock,
    // milliseconds) into `out`, its rows at the stride `out` asks, in the
    // storage `out` holds when it is large enough. Returns false when the
    // camera delivers nothing (a device that went away); `out` is then left
    // as it was.
    virtual bool grab(std::int64_t now_ms, Frame& out) = 0;

    // A short human-readable name, e.g. "storm 640x480 seed 1".
    virtual std::string describe() const = 0;

    // True once the camera has delivered everything it ever will: a
    // recording played frame by frame, past its last frame. Live cameras
    // and played recordings never end.
    virtual bool finished() const { return false; }

    // The share of a recording delivered so far, from 0 to 1; nothing for a
    // live camera or a recording whose length is unknown.
    virtual std::optional<double> progress() const { return std::nullopt; }
};

struct CameraBackend {
    const char* name;
    // Whether it can be chosen when the user names none: false for a
    // backend that must be named.
    bool (*available)();
    // Opens the camera `setting` names: the backend's name, and after a
    // colon what it reads or how. Throws CameraError.
    std::unique_ptr<Camera> (*create)(const std::string& setting);
};

// Every backend, in the order the default tries them.
const std::vector<CameraBackend>& camera_backends();

// Opens the camera a setting names:
//   v4l2:/dev/videoN | storm[:WxH[:seed]] | still:FILE | y4m:FILE |
//   video:FILE | frames:FILE | none
// "none" gives a null pointer. Throws CameraError for a bad setting or file.
std::unique_ptr<Camera> open_camera(const std::string& setting);

// The setting used when the user names none, the first available
// backend's: the first V4L2 device there is, else "none".
std::string default_camera_setting();

}  // namespace host
