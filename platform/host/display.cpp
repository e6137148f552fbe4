#include "platform/host/display.h"

#include "platform/host/headless_display.h"
#include "platform/host/sdl_display.h"
#include "platform/host/terminal.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

bool names_a_display() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool only_when_named() { return false; }

}  // namespace

void display_lost(const char* why) {
    // stdio and _Exit: this runs inside a display library that cannot go
    // on, so no destructor may reach it again.
    std::fprintf(stderr, "fulgrenix: the display went away (%s); the program ends\n", why);
    std::fflush(stderr);
    std::_Exit(kDisplayLostStatus);
}

const std::vector<DisplayBackend>& display_backends() {
    static const std::vector<DisplayBackend> backends = {
        // Opened at once rather than probed first: an X server without
        // other clients resets when the last one leaves.
        {"sdl", names_a_display, open_sdl_display},
        {"headless", only_when_named, open_headless_display},
    };
    return backends;
}

std::unique_ptr<Display> open_display(const std::string& setting) {
    for (const DisplayBackend& backend : display_backends()) {
        if (setting == backend.name) return backend.create();
        if (!setting.empty() || !backend.available()) continue;
        try {
            return backend.create();
        } catch (const DisplayError& e) {
            // The next one, as if this one were not there; but a display
            // that is named and fails says why.
            std::fprintf(stderr, "fulgrenix: %s\n", printable(e.what()).c_str());
        }
    }
    if (setting.empty()) return nullptr;
    throw DisplayError("unknown display setting '" + setting + "'");
}

}  // namespace host
