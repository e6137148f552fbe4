#pragma once
// The emulated machine as the host's settings describe it (environment
// variables; the program itself has no settings):
//   FULGRENIX_CAMERA   capture driver 0 (see host::open_camera); default
//                      the first V4L2 device, else none
//   FULGRENIX_DISPLAY  sdl | headless; default sdl when a display is there
//   FULGRENIX_AUDIO    where Beep sounds: pulse | sdl | wav:FILE | none;
//                      default the sound server where one answers, else
//                      sdl, silent when the machine has no sound device
//   FULGRENIX_DRIVE_C  host folder that is drive C; default /
//   FULGRENIX_DESKTOP  host folder that is the user's desktop; default the
//                      XDG desktop folder
//   FULGRENIX_DPI      screen density; default the display's, else 96
//   FULGRENIX_SHOW     how the program is started: normal | minimized |
//                      maximized; default normal
// An empty variable counts as unset.

#include "platform/win/system_options.h"
#include "platform/win/types.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace host {
class Display;
}

namespace win {

class CaptureDrivers;
class FileSystem;
class Registry;
class Speaker;

// A setting that cannot be used; the message names the variable and the
// values it takes.
class HostSettingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HostSettings {
    std::string camera;   // empty: the host's first camera
    std::string display;  // empty: sdl when a display is there
    std::string audio;    // empty: the sound server, else sdl, else silence
    int dpi = 0;          // 0: the display's
    int show_command = SW_SHOWNORMAL;
};

constexpr int kLowestDpi = 48;
constexpr int kHighestDpi = 480;

// Reads and checks the settings' form; throws HostSettingError. `lookup`
// gives a variable's value, or nullptr when it is not set.
HostSettings ReadHostSettings(const std::function<const char*(const char*)>& lookup);
// The same from the environment.
HostSettings ReadHostSettings();

// The real display the settings ask for; nullptr when none was named and
// none can be reached. Throws HostSettingError when the one named cannot
// start.
std::unique_ptr<host::Display> OpenHostDisplay(const HostSettings& settings);

// The session's options on the real clock: the screen's size and density
// from the display when there is one (the density setting first).
SystemOptions MachineOptions(const HostSettings& settings, const host::Display* display);

// Lays out drive C and the desktop, installs the camera as capture driver
// 0 and the sound output. Throws HostSettingError for a camera or a sound
// file that cannot be opened; a machine without a sound device goes silent,
// with a note on the standard error stream.
void ApplyHostSettings(FileSystem& files, Registry& registry, CaptureDrivers& capture_drivers, Speaker& speaker,
                       const HostSettings& settings);

}  // namespace win
