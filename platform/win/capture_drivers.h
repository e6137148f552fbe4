#pragma once
// The session's capture drivers: the list a capture window connects to by
// index, and what each capture window holds while a driver is connected.

#include "platform/host/camera.h"
#include "platform/win/dib.h"
#include "platform/win/types.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace win {

class CaptureDrivers {
public:
    // Opens the driver's camera; nullptr when it has none. May throw
    // host::CameraError.
    using Opener = std::function<std::unique_ptr<host::Camera>()>;

    // A driver that opens a host camera setting ("storm:640x480", "none",
    // ...) when it is connected; an empty setting names the host's default.
    void Add(const std::string& setting);
    // A driver with a camera of the caller's making.
    void Add(std::string name, Opener open);
    std::size_t Count() const { return drivers_.size(); }
    const std::string& Name(std::size_t index) const { return drivers_.at(index).name; }

    // Connects driver `index` to `window`, dropping the camera it had. False
    // when there is no such driver, it has no camera, or opening failed;
    // the reason of a failure is reported once.
    bool Connect(HWND window, std::size_t index);

    // What a capture window holds: its connected camera and its frame buffer.
    // The camera writes into a frame nobody else holds, and a copy to the
    // clipboard hands the grabbed frame over as the clipboard's bitmap
    // without copying it; while the clipboard keeps it, the next grab goes
    // into the spare.
    struct WindowState {
        std::unique_ptr<host::Camera> camera;
        std::size_t driver = 0;      // whose camera it is
        std::shared_ptr<Dib> frame;  // the last grab's, once there was one
        std::shared_ptr<Dib> spare;
        bool has_frame = false;
        bool grab_failed = false;  // the last grab delivered nothing
    };
    WindowState& Attach(HWND window) { return windows_[window]; }
    WindowState* StateOf(HWND window);
    // The window is gone: its camera is closed.
    void Detach(HWND window) { windows_.erase(window); }

    // The camera of driver `index` while a window has it connected, so that
    // whoever runs the session can ask whether a recording has finished and
    // how far it is; nullptr otherwise.
    const host::Camera* ConnectedCamera(std::size_t index) const;

    // Why connections failed, oldest first. Each is also written to the
    // standard error stream when it happens.
    const std::vector<std::string>& ConnectFailures() const { return failures_; }

private:
    struct Driver {
        std::string name;
        Opener open;
    };
    std::vector<Driver> drivers_;
    std::unordered_map<HWND, WindowState> windows_;
    std::vector<std::string> failures_;
};

}  // namespace win
