/*
 * Keeps an ordered list of named camera openers and a map of per-window states. Connect looks up a
 * window registered through Attach, closes its old camera and opens the driver chosen by index. A
 * thrown error is recorded and reported instead of being passed on.
 */
#include "platform/win/capture_drivers.h"

#include "platform/host/terminal.h"

#include <exception>
#include <iostream>

namespace win {

void CaptureDrivers::Add(const std::string& setting) {
    // The default is resolved here, so both the driver's name and the captured setting hold the
    // concrete setting.
    const std::string resolved = setting.empty() ? host::default_camera_setting() : setting;
    Add(resolved, [resolved] { return host::open_camera(resolved); });
}

void CaptureDrivers::Add(std::string name, Opener open) { drivers_.push_back({std::move(name), std::move(open)}); }

CaptureDrivers::WindowState* CaptureDrivers::StateOf(HWND window) {
    const auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

// When several windows hold this driver, the first one met in the unordered map is returned, and
// that order is unspecified.
const host::Camera* CaptureDrivers::ConnectedCamera(std::size_t index) const {
    for (const auto& [window, state] : windows_)
        if (state.camera && state.driver == index) return state.camera.get();
    return nullptr;
}

bool CaptureDrivers::Connect(HWND window, std::size_t index) {
    WindowState* state = StateOf(window);
    if (state == nullptr) return false;
    // The old camera and the frame flags are dropped before the index is checked, so a failed or
    // out-of-range Connect leaves the window with no camera.
    state->camera.reset();
    state->has_frame = false;
    state->grab_failed = false;
    if (index >= drivers_.size() || !drivers_[index].open) return false;
    try {
        state->camera = drivers_[index].open();
        state->driver = index;
    } catch (const std::exception& e) {
        // A bad file or device must not take the program down: the window
        // simply stays without a driver, as if there were no camera.
        std::string message = "capture driver " + std::to_string(index) + " (" + drivers_[index].name +
                              "): " + e.what();
        // The terminal gets the made-printable text, while failures_ keeps the raw message for
        // ConnectFailures.
        std::cerr << host::printable(message) << '\n';
        failures_.push_back(std::move(message));
        return false;
    }
    // An opener that returns nullptr counts as a driver without a camera: the result is false, and
    // no failure is recorded.
    return state->camera != nullptr;
}

}  // namespace win
