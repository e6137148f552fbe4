#include "tools/session_options.h"

#include "fulgrenix_version.h"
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
        if (name == "--help" || name == "-h" || name == "--version") {
            if (inline_value) throw SessionUsageError(name + " takes no value (see --help)");
            (name == "--version" ? o.version : o.help) = true;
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

Watches a camera for lightning with Fulgrenix, without a window, and
prints what it saw. Fulgrenix measures the brightness of every frame the
camera gives, as a percentage of the brightest frame seen so far (which
starts as the brightest a frame can be); every frame whose percentage
reaches the level is a flash: it is saved as a photo and, with the sound
on, a double beep follows. The photos are JPEG files numbered
00000001.jpeg, 00000002.jpeg, ... in the folder Fulgrenix on the desktop;
numbers already there are left alone and the next free one is taken.

For a video you filmed, examine every frame of it:
  fulgrenix-session --camera frames:storm.mp4 --threshold 50 --until-end --sound off

  --camera SPEC       what to watch (default storm):
                        storm[:WxH[:seed]]  a simulated night sky with lightning
                        v4l2:/dev/videoN[@WxH[/FPS]]  a webcam, at that size and rate
                        frames:FILE   every frame of a video file, once each
                        video:FILE    a video file played at its own pace
                        still:FILE    one picture (PPM, PNG or JPEG)
                        y4m:FILE      a YUV4MPEG2 video
                        none          no camera
  --threshold P       the level, 0 to 100 %: lower it if faint flashes are
                      missed, raise it if frames without lightning are saved
                      (default 100, the program's own start)
  --sound on|off      the double beep after a flash (default on)
  --seconds S         how long to watch (default 10)
  --until-end         watch a video file (frames: or video:) to its end instead
  --desktop DIR       the desktop: photos go to DIR/Fulgrenix (default a new
                      temporary folder, kept afterwards)
  --screenshot FILE   save a picture of the window as PNG at the end
  --wav FILE          save the beeps as a WAV file on the run's timeline
  --dpi N             screen density, 48 to 480 (default 96)
  --clock virtual|real  virtual: as fast as the machine can (default);
                      real: at the pace of the wall clock
  --list-cameras      list the capture devices of this machine and exit
  --help, --version   this text; the version

At the end it prints one line each:
  frames: N    frames examined
  photos: N    photos saved
  beeps: N     double beeps
  errors: N    error boxes the program showed, then "error: TEXT" for
               each different text
  folder: DIR  where the photos are

Ctrl-C (or SIGTERM) stops the watch early, as pressing "Stop" and closing
the window would, and prints the summary so far.

Exit status: 0 when the run went well, 1 when the program showed an
error box, 2 for a bad option or a camera that cannot be opened, 130 after
Ctrl-C, 143 after SIGTERM.

How it works: the unchanged Fulgrenix program runs on a small emulated
desktop without a window; a scripted operator works it through the mouse
and keyboard (sets the level and the sound, presses "Démarrer", waits,
presses "Stop", closes it), reads and dismisses every error box, and on
the virtual clock time jumps ahead whenever the program waits.
)";
}

std::string SessionVersion() { return "fulgrenix-session " FULGRENIX_VERSION "\n"; }
