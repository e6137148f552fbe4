#include "platform/host/display.h"

#include "platform/host/sdl_display.h"

#include <cstdlib>

namespace host {
namespace {

bool names_a_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

std::unique_ptr<Display> open_display(const std::string& setting) {
    if (setting.empty()) {
        if (!names_a_display()) return nullptr;
        // Opened at once rather than probed first: an X server without
        // other clients resets when the last one leaves.
        try {
            return open_sdl_display();
        } catch (const DisplayError&) {
            return nullptr;
        }
    }
    if (setting == "headless") return nullptr;
    if (setting == "sdl") return open_sdl_display();
    throw DisplayError("unknown display setting '" + setting + "'");
}

}  // namespace host
