#include "tools/session_options.h"

#include "platform/win/host_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

[[noreturn]] void Bad(const std::string& option, const std::string& value, const std::string& allowed) {
    throw SessionUsageError(option + " " + value + ": " + allowed);
}

int WholeNumber(const std::string& option, const std::string& value, int lowest, int highest) {
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < lowest || n > highest)
        Bad(option, value, "use a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
    return n;
}

std::int64_t Milliseconds(const std::string& option, const std::string& value) {
    double seconds = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // A day at most: longer runs are a typing mistake on the virtual clock.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) ||
        seconds < 0 || seconds > 86400)
        Bad(option, value, "use a number of seconds from 0 to 86400");
    return std::llround(seconds * 1000);
}

}  // namespace

SessionOptions ParseSessionOptions(const std::vector<std::string>& args) {
    SessionOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name == "--list-cameras") {
            if (inline_value) throw SessionUsageError("--list-cameras takes no value (see --help)");
            o.list_cameras = true;
            continue;
        }
        if (name == "--until-end") {
            if (inline_value) throw SessionUsageError("--until-end takes no value (see --help)");
            o.until_end = true;
            continue;
        }
        static const char* const with_value[] = {"--camera",  "--threshold",  "--sound", "--seconds", "--clock",
                                                 "--desktop", "--screenshot", "--wav",   "--dpi"};
        if (std::find(std::begin(with_value), std::end(with_value), name) == std::end(with_value))
            throw SessionUsageError("unknown option " + args[i] + " (see --help)");
        std::string value;
        if (inline_value) {
            value = *inline_value;
        } else {
            if (i + 1 >= args.size()) throw SessionUsageError(name + " needs a value (see --help)");
            value = args[++i];
        }
        if (name == "--camera") {
            if (value.empty()) Bad(name, "''", "name a camera, e.g. storm or still:FILE");
            o.camera = value;
        } else if (name == "--threshold") {
            o.threshold = WholeNumber(name, value, 0, 100);
        } else if (name == "--sound") {
            if (value != "on" && value != "off") Bad(name, value, "use on or off");
            o.sound = value == "on";
        } else if (name == "--seconds") {
            o.detection_ms = Milliseconds(name, value);
        } else if (name == "--clock") {
            if (value != "virtual" && value != "real") Bad(name, value, "use virtual or real");
            o.clock = value == "real" ? win::ClockKind::Real : win::ClockKind::Virtual;
        } else if (name == "--dpi") {
            o.dpi = WholeNumber(name, value, win::kLowestDpi, win::kHighestDpi);
        } else {
            if (value.empty()) Bad(name, "''", "name a file or folder");
            (name == "--desktop" ? o.desktop : name == "--screenshot" ? o.screenshot : o.wav) = value;
        }
    }
    return o;
}

std::string SessionUsage() {
    return R"(usage: fulgrenix-session [OPTION...]

Runs Fulgrenix on an emulated machine without a window: a scripted
operator sets the level and the sound, presses "Démarrer", lets detection
run, presses "Stop" and closes the program, then reports what happened.

  --camera SPEC       the camera: storm[:WxH[:seed]], still:FILE, y4m:FILE,
                      video:FILE, frames:FILE, v4l2:/dev/videoN[@WxH[/FPS]]
                      or none (default storm)
  --threshold P       set the trigger level to P % (0 to 100) before starting
  --sound on|off      switch the beep on or off before starting
  --seconds S         detection time (default 10)
  --until-end         detection until a recorded camera (video:FILE, frames:FILE)
                      has reached its end: with frames: every frame examined once
  --clock virtual|real  virtual runs as fast as the machine can (default)
  --desktop DIR       the desktop folder; the photos go to DIR/Fulgrenix
                      (default a new temporary folder, kept afterwards)
  --screenshot FILE   PNG of the main window's client area after "Stop"
  --wav FILE          the beeps as a 16-bit PCM WAV file on the run's timeline
  --dpi N             screen density (default 96)
  --list-cameras      list the V4L2 cameras, their sizes and rates, and stop
  --help              this text

It prints:
  frames: N   photos: N   beeps: N   errors: N   folder: PATH
one per line, then "error: TEXT" for each distinct error box text.
Exit status 0, or 2 for a bad command line or a camera that cannot be opened.
)";
}
