#include "platform/win/host_settings.h"

#include "command_line/command_line.h"
#include "platform/host/audio.h"
#include "platform/host/camera.h"
#include "platform/host/display.h"
#include "platform/host/files.h"
#include "platform/host/terminal.h"
#include "platform/win/capture_drivers.h"
#include "platform/win/host_folders.h"
#include "platform/win/sound.h"

#include <charconv>
#include <cstdlib>
#include <iostream>

namespace win {
namespace {

std::string Value(const std::function<const char*(const char*)>& lookup, const char* name) {
    const char* value = lookup(name);
    return value != nullptr ? value : "";
}

// A value as a message quotes it: control characters written out, and a
// very long one cut, with its length.
std::string Quoted(const std::string& value) { return host::printable(command_line::quoted(value)); }

[[noreturn]] void Refuse(const char* name, const std::string& value, const std::string& allowed) {
    throw HostSettingError(std::string(name) + "=" + Quoted(value) + " cannot be used; " + allowed);
}

// The longest host path a file call takes, and the longest name in a folder.
constexpr std::size_t kLongestPath = 4095;
constexpr std::size_t kLongestName = 255;
// What the photos add to the desktop's path: "/Fulgrenix/02147483647.jpeg".
constexpr std::size_t kPhotoTail = 27;

bool Inside(const std::string& folder, const std::string& root) {
    if (root == "/") return !folder.empty() && folder[0] == '/';
    return folder == root ||
           (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 && folder[root.size()] == '/');
}

// The desktop must be a folder the emulated machine can name on drive C
// and write photos under; it need not exist yet.
void CheckDesktop(const std::string& setting, const std::string& desktop, const std::string& drive_c) {
    const char* name = "FULGRENIX_DESKTOP";
    if (setting[0] != '/') Refuse(name, setting, "use an absolute folder path");
    for (const char c : setting)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            Refuse(name, setting, "a folder path holds no control characters");
    if (desktop.size() + kPhotoTail > kLongestPath)
        Refuse(name, setting,
               "the path is too long: the photos' paths must stay within " + std::to_string(kLongestPath) + " bytes");
    if (!Inside(desktop, drive_c))
        Refuse(name, setting,
               "the desktop must lie inside drive C's folder " + Quoted(drive_c) + " (FULGRENIX_DRIVE_C)");
    // Below drive C each folder is named as Windows names them.
    const std::string below = drive_c == "/" ? desktop : desktop.substr(drive_c.size());
    std::size_t start = 0;
    while (start < below.size()) {
        const std::size_t end = std::min(below.find('/', start), below.size());
        const std::string part = below.substr(start, end - start);
        if (part.size() > kLongestName)
            Refuse(name, setting, "a folder name is longer than " + std::to_string(kLongestName) + " bytes");
        if (part.find_first_of("<>:\"|?*\\") != std::string::npos)
            Refuse(name, setting, "the characters < > : \" | ? * \\ cannot be in a Windows folder name");
        start = end + 1;
    }
    host::file_status status;
    const host::file_error error = host::stat_path(desktop, status);
    if (error == host::file_error::none && !status.is_directory) Refuse(name, setting, "it names a file, not a folder");
    if (error == host::file_error::parent_missing) {
        // A missing desktop is made at start, but not under a file.
        std::string above = desktop;
        while (above.size() > 1 && host::stat_path(above, status) != host::file_error::none)
            above = above.substr(0, std::max<std::size_t>(1, above.find_last_of('/')));
        if (!status.is_directory) Refuse(name, setting, "a part of the path is a file, not a folder");
    }
    if (error != host::file_error::none && error != host::file_error::not_found &&
        error != host::file_error::parent_missing)
        Refuse(name, setting, "the folder cannot be looked at");
}

}  // namespace

HostSettings ReadHostSettings(const std::function<const char*(const char*)>& lookup) {
    HostSettings s;
    s.camera = Value(lookup, "FULGRENIX_CAMERA");

    s.display = Value(lookup, "FULGRENIX_DISPLAY");
    if (!s.display.empty() && s.display != "sdl" && s.display != "headless")
        Refuse("FULGRENIX_DISPLAY", s.display, "use sdl or headless");

    s.audio = Value(lookup, "FULGRENIX_AUDIO");
    if (!s.audio.empty() && s.audio != "pulse" && s.audio != "sdl" && s.audio != "none" &&
        !(s.audio.starts_with("wav:") && s.audio.size() > 4))
        Refuse("FULGRENIX_AUDIO", s.audio, "use pulse, sdl, wav:FILE or none");

    const std::string drive_c = Value(lookup, "FULGRENIX_DRIVE_C");
    host::file_status status;
    if (!drive_c.empty() && (host::stat_path(drive_c, status) != host::file_error::none || !status.is_directory))
        Refuse("FULGRENIX_DRIVE_C", drive_c, "it must name an existing folder");

    const std::string desktop = Value(lookup, "FULGRENIX_DESKTOP");
    if (!desktop.empty())
        CheckDesktop(desktop, host::desktop_folder_for(desktop, "", ""),
                     drive_c.empty() ? "/" : host::desktop_folder_for(drive_c, "", ""));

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

void ApplyHostSettings(FileSystem& files, Registry& registry, CaptureDrivers& capture_drivers, Speaker& speaker,
                       const HostSettings& settings) {
    // The desktop the user did not name must lie on drive C as well, or the
    // photos would go elsewhere.
    const std::string drive_c = host::drive_c_folder(), desktop = host::desktop_folder();
    if (!Inside(desktop, drive_c))
        throw HostSettingError("the desktop folder " + Quoted(desktop) + " is not inside drive C's folder " +
                               Quoted(drive_c) + "; set FULGRENIX_DESKTOP to a folder inside FULGRENIX_DRIVE_C");
    MountHostFolders(files, registry);

    // The camera is named on the standard error stream as the program
    // connects to it: which device, its size, format and rate.
    const auto announced = [](std::unique_ptr<host::Camera> camera) {
        std::cerr << "fulgrenix: camera " << (camera ? camera->describe() : std::string("none")) << '\n';
        return camera;
    };
    if (settings.camera.empty()) {
        const std::string found = host::default_camera_setting();
        // Without a camera the program measures the screen picture that
        // start-up put on the clipboard: say so, or a newcomer only sees a
        // still box and wonders.
        if (found == "none")
            std::cerr << "fulgrenix: no camera found, so the picture of the screen is measured; choose a camera "
                         "with FULGRENIX_CAMERA=v4l2:/dev/videoN or the storm simulator with FULGRENIX_CAMERA=storm\n";
        capture_drivers.Add(found, [found, announced] { return announced(host::open_camera(found)); });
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
        capture_drivers.Add(setting, [opened, setting, announced]() -> std::unique_ptr<host::Camera> {
            if (*opened) return announced(std::move(*opened));
            return announced(host::open_camera(setting));
        });
    }

    try {
        speaker.SetOutput(host::open_audio(settings.audio, [](const std::string& why) {
            std::cerr << ("fulgrenix: " + why + "; the beep will be silent\n") << std::flush;
        }));
    } catch (const host::AudioError& e) {
        throw HostSettingError("FULGRENIX_AUDIO=" + settings.audio + ": " + e.what());
    }
}

}  // namespace win
