/*
 * Turns the session tool's arguments into SessionOptions and supplies its help and version texts.
 * The kOptions table goes to command_line::read, which returns each given option as a Given with
 * its key and value, plus the operands. ParseSessionOptions then switches on each key and checks
 * the value with small helpers. Every helper throws command_line::invalid_value with a hint of
 * what to type. Since each case simply assigns, an option given twice keeps whichever value is
 * handled last.
 */
#include "tools/session_options.h"

#include "fulgrenix_version.h"
#include "platform/win/host_settings.h"

#include <charconv>
#include <cmath>

namespace {

using command_line::Given;

// Keys shared by kOptions and the switch in ParseSessionOptions; a new option needs both an entry
// in the table and a case in the switch.
enum Key {
    kCamera,
    kThreshold,
    kSound,
    kSeconds,
    kUntilEnd,
    kDesktop,
    kScreenshot,
    kWav,
    kDpi,
    kClock,
    kListCameras,
    kHelp,
    kVersion,
};

// Options marked takes_value carry a value, while until-end and list-cameras are bare flags; only
// help has a one-letter form, -h.
constexpr command_line::Option kOptions[] = {
    {.key = kCamera, .name = "camera", .takes_value = true},
    {.key = kThreshold, .name = "threshold", .takes_value = true},
    {.key = kSound, .name = "sound", .takes_value = true},
    {.key = kSeconds, .name = "seconds", .takes_value = true},
    {.key = kUntilEnd, .name = "until-end"},
    {.key = kDesktop, .name = "desktop", .takes_value = true},
    {.key = kScreenshot, .name = "screenshot", .takes_value = true},
    {.key = kWav, .name = "wav", .takes_value = true},
    {.key = kDpi, .name = "dpi", .takes_value = true},
    {.key = kClock, .name = "clock", .takes_value = true},
    {.key = kListCameras, .name = "list-cameras"},
    {.key = kHelp, .name = "help", .letter = 'h', .answers = true},
    {.key = kVersion, .name = "version", .answers = true},
};

// std::from_chars must consume the whole text, so "12x" and "" are refused. It also takes no
// leading '+'. A number too big for int sets ec, and "-5" parses but falls below lowest, so both
// are refused as well.
int WholeNumber(const Given& given, int lowest, int highest) {
    const std::string& value = given.value;
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < lowest || n > highest)
        throw command_line::invalid_value(
            given, "use a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
    return n;
}

// Parses seconds as a double and returns milliseconds: "1.5" gives 1500 and "0" gives 0, which is
// allowed.
std::int64_t Milliseconds(const Given& given) {
    const std::string& value = given.value;
    double seconds = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // A day at most: longer runs are a typing mistake on the virtual clock.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) ||
        seconds < 0 || seconds > 86400)
        throw command_line::invalid_value(given, "use a number of seconds from 0 to 86400");
    // std::llround rounds halves away from zero, so "0.0005" becomes 0.5 and then 1 ms, while
    // "0.0004" becomes 0 ms.
    return std::llround(seconds * 1000);
}

// Only emptiness is checked here; whether the file or folder exists or can be written is left to
// the session itself.
std::string PathOf(const Given& given) {
    if (given.value.empty()) throw command_line::invalid_value(given, "name a file or folder");
    return given.value;
}

// The desktop is named to the emulated Windows, which takes no control
// characters in a path (FULGRENIX_DESKTOP refuses them too).
std::string DesktopOf(const Given& given) {
    const std::string path = PathOf(given);
    // The cast keeps bytes of 0x80 and above, such as the parts of UTF-8 letters, from reading as
    // negative and being refused; only bytes below 0x20 and DEL count as control characters.
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            throw command_line::invalid_value(given, "a folder path holds no control characters");
    return path;
}

}  // namespace

// Options not given keep the defaults that SessionOptions itself holds.
SessionOptions ParseSessionOptions(const std::vector<std::string>& args) {
    const command_line::Reading reading = command_line::read(kOptions, args);
    SessionOptions o;
    for (const Given& given : reading.options) {
        const std::string& value = given.value;
        switch (given.key) {
            case kCamera:
                if (value.empty()) throw command_line::invalid_value(given, "name a camera, e.g. storm or still:FILE");
                o.camera = value;
                break;
            // The threshold is whole percent from 0 to 100, e.g. "55" gives 55; a fraction such as
            // "55.5" is refused.
            case kThreshold: o.threshold = WholeNumber(given, 0, 100); break;
            case kSound:
                if (value != "on" && value != "off") throw command_line::invalid_value(given, "use on or off");
                o.sound = value == "on";
                break;
            case kSeconds: o.detection_ms = Milliseconds(given); break;
            case kUntilEnd: o.until_end = true; break;
            case kDesktop: o.desktop = DesktopOf(given); break;
            case kScreenshot: o.screenshot = PathOf(given); break;
            case kWav: o.wav = PathOf(given); break;
            // The accepted range comes from win::kLowestDpi and win::kHighestDpi, so the error
            // message always matches the limits the emulated machine applies.
            case kDpi: o.dpi = WholeNumber(given, win::kLowestDpi, win::kHighestDpi); break;
            case kClock:
                if (value != "virtual" && value != "real")
                    throw command_line::invalid_value(given, "use virtual or real");
                // The check above leaves only two spellings, so anything other than "real" here is
                // "virtual".
                o.clock = value == "real" ? win::ClockKind::Real : win::ClockKind::Virtual;
                break;
            case kListCameras: o.list_cameras = true; break;
            case kHelp: o.help = true; break;
            case kVersion: o.version = true; break;
        }
    }
    // --help and --version answer whatever else the line holds.
    if (!o.help && !o.version && !reading.operands.empty()) throw command_line::extra_operand(reading.operands.front());
    // help, version and list_cameras are only recorded here; acting on them is left to the caller.
    return o;
}

// The usage line is followed directly by the raw text, which begins with a newline, so the help
// reads as one block.
std::string SessionUsage() {
    return command_line::usage_line("fulgrenix-session", "[OPTION]...") + R"(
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
  -h, --help          this text
      --version       the version

An option's value may also follow an equals sign: --threshold=55. After
--, nothing is taken as an option.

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

// Adjacent literals join at compile time, so FULGRENIX_VERSION has to be a string literal macro.
std::string SessionVersion() { return "fulgrenix-session " FULGRENIX_VERSION "\n"; }
