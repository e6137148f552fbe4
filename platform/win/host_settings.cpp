#include "platform/win/host_settings.h"

#include "platform/host/audio.h"
#include "platform/host/camera.h"
#include "platform/host/display.h"
#include "platform/host/files.h"
#include "platform/win/host_folders.h"

#include <charconv>
#include <cstdlib>
#include <iostream>

namespace win {
namespace {

std::string Value(const std::function<const char*(const char*)>& lookup, const char* name) {
    const char* value = lookup(name);
    return value != nullptr ? value : "";
}

[[noreturn]] void Refuse(const char* name, const std::string& value, const std::string& allowed) {
    throw HostSettingError(std::string(name) + "='" + value + "' cannot be used; " + allowed);
}

}  // namespace

HostSettings ReadHostSettings(const std::function<const char*(const char*)>& lookup) {
    HostSettings s;
    s.camera = Value(lookup, "FULGRENIX_CAMERA");

    s.display = Value(lookup, "FULGRENIX_DISPLAY");
    if (!s.display.empty() && s.display != "sdl" && s.display != "headless")
        Refuse("FULGRENIX_DISPLAY", s.display, "use sdl or headless");

    s.audio = Value(lookup, "FULGRENIX_AUDIO");
    if (!s.audio.empty() && s.audio != "sdl" && s.audio != "none" && !(s.audio.starts_with("wav:") && s.audio.size() > 4))
        Refuse("FULGRENIX_AUDIO", s.audio, "use sdl, wav:FILE or none");

    const std::string drive_c = Value(lookup, "FULGRENIX_DRIVE_C");
    host::file_status status;
    if (!drive_c.empty() && (host::stat_path(drive_c, status) != host::file_error::none || !status.is_directory))
        Refuse("FULGRENIX_DRIVE_C", drive_c, "it must name an existing folder");

    const std::string dpi = Value(lookup, "FULGRENIX_DPI");
    if (!dpi.empty()) {
        const auto [end, ec] = std::from_chars(dpi.data(), dpi.data() + dpi.size(), s.dpi);
        if (ec != std::errc() || end != dpi.data() + dpi.size() || s.dpi < kLowestDpi || s.dpi > kHighestDpi)
            Refuse("FULGRENIX_DPI", dpi,
                   "use a whole number of dots per inch from " + std::to_string(kLowestDpi) + " to " +
                       std::to_string(kHighestDpi));
    }

    const std::string show = Value(lookup, "FULGRENIX_SHOW");
    if (show.empty() || show == "normal")
        s.show_command = SW_SHOWNORMAL;
    else if (show == "minimized")
        s.show_command = SW_SHOWMINNOACTIVE;
    else if (show == "maximized")
        s.show_command = SW_SHOWMAXIMIZED;
    else
        Refuse("FULGRENIX_SHOW", show, "use normal, minimized or maximized");
    return s;
}

HostSettings ReadHostSettings() {
    return ReadHostSettings([](const char* name) { return std::getenv(name); });
}

std::unique_ptr<host::Display> OpenHostDisplay(const HostSettings& settings) {
    try {
        return host::open_display(settings.display);
    } catch (const host::DisplayError& e) {
        throw HostSettingError("FULGRENIX_DISPLAY=" + settings.display + ": " + e.what() +
                               "; use headless to run without one");
    }
}

SystemOptions MachineOptions(const HostSettings& settings, const host::Display* display) {
    SystemOptions options;
    options.clock = ClockKind::Real;
    host::DisplayMetrics metrics;
    if (display != nullptr) metrics = display->metrics();
    if (metrics.width > 0 && metrics.height > 0) {
        options.screen_width = metrics.width;
        options.screen_height = metrics.height;
    }
    if (settings.dpi != 0)
        options.dpi = settings.dpi;
    else if (metrics.dpi >= kLowestDpi && metrics.dpi <= kHighestDpi)
        options.dpi = metrics.dpi;
    else
        options.dpi = 96;
    return options;
}

void ApplyHostSettings(System& system, const HostSettings& settings) {
    MountHostFolders(system);

    // The camera is named on the standard error stream as the program
    // connects to it: which device, its size, format and rate.
    const auto announced = [](std::unique_ptr<host::Camera> camera) {
        std::cerr << "fulgrenix: camera " << (camera ? camera->describe() : std::string("none")) << '\n';
        return camera;
    };
    if (settings.camera.empty()) {
        const std::string resolved = host::default_camera_setting();
        system.capture_drivers.Add(resolved, [resolved, announced] { return announced(host::open_camera(resolved)); });
    } else {
        // Opened once now, so that a camera that cannot be had stops the
        // start; the program's first connection gets this one.
        std::unique_ptr<host::Camera> first;
        try {
            first = host::open_camera(settings.camera);
        } catch (const host::CameraError& e) {
            throw HostSettingError(std::string("FULGRENIX_CAMERA: ") + e.what());
        }
        const std::string setting = settings.camera;
        auto opened = std::make_shared<std::unique_ptr<host::Camera>>(std::move(first));
        system.capture_drivers.Add(setting, [opened, setting, announced]() -> std::unique_ptr<host::Camera> {
            if (*opened) return announced(std::move(*opened));
            return announced(host::open_camera(setting));
        });
    }

    const std::string audio = settings.audio.empty() ? host::default_audio_setting() : settings.audio;
    try {
        system.speaker.SetOutput(host::open_audio(audio));
    } catch (const host::AudioError& e) {
        if (audio != "sdl") throw HostSettingError("FULGRENIX_AUDIO=" + audio + ": " + e.what());
        std::cerr << "fulgrenix: " << e.what() << "; the beep will be silent\n";
    }
}

}  // namespace win
