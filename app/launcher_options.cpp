/*
 * Turns the launcher's arguments into a request: run the program, print help, or print the
 * version. It also supplies the texts main() prints for each answer and for a missing display. The
 * option table goes to command_line::read, and ReadLauncherArguments decides from the options and
 * operands that come back.
 */
#include "app/launcher_options.h"

#include "fulgrenix_version.h"

namespace {

// The keys by which read results name the options found.
enum Key { kHelp, kVersion };

// Both options are marked answers; only help also has a one-letter form, -h.
constexpr command_line::Option kOptions[] = {
    {.key = kHelp, .name = "help", .letter = 'h', .answers = true},
    {.key = kVersion, .name = "version", .answers = true},
};

}  // namespace

LauncherRequest ReadLauncherArguments(const std::vector<std::string>& Args) {
    const command_line::Reading reading = command_line::read(kOptions, Args);
    // Only --help and --version are known, and either ends the reading.
    if (!reading.options.empty())
        return reading.options.back().key == kHelp ? LauncherRequest::Help : LauncherRequest::Version;
    // Only the first operand is reported: `fulgrenix foo bar` names foo.
    if (!reading.operands.empty()) throw command_line::extra_operand(reading.operands.front());
    return LauncherRequest::Run;
}

std::string LauncherHelp() {
    // The raw text starts with a line break, so the description begins on the line after the usage
    // line.
    return command_line::usage_line("fulgrenix", "[OPTION]") + R"(
Fulgrenix photographs lightning with a webcam. It shows the live camera
picture and measures the brightness of every frame; press "Démarrer", set
the level with the slider or the arrows, and every frame at least that
bright is saved as a numbered photo (00000001.jpeg, 00000002.jpeg, ...) in
the folder Fulgrenix on your desktop, with a short double beep when "Son"
is checked. "Stop" stops, closing the window ends the program.

The program itself takes no other arguments and has no settings. The
machine it runs on is described by environment variables: FULGRENIX_CAMERA (which
camera, e.g. v4l2:/dev/video1, or storm for a simulated night sky),
FULGRENIX_DISPLAY, FULGRENIX_AUDIO, FULGRENIX_DRIVE_C, FULGRENIX_DESKTOP,
FULGRENIX_DPI and FULGRENIX_SHOW; see fulgrenix(1).

Without a display, use fulgrenix-session (fulgrenix-session --help); to find
the lightning in a filmed storm, use fulgrenix-scan (fulgrenix-scan --help).

  -h, --help     this text
      --version  the version

Exit status: 0 when the window was closed, 1 when the program could not
start, 2 for a bad argument, a setting that cannot be used or no display,
130 after Ctrl-C, 143 after SIGTERM.
)";
}

// Adjacent literals are joined at compile time, so FULGRENIX_VERSION must expand to a string
// literal.
std::string LauncherVersion() { return "fulgrenix " FULGRENIX_VERSION "\n"; }

std::string NoDisplayMessage() {
    // main() prints this to standard error and exits with status 2.
    return "fulgrenix: no display could be opened (DISPLAY and WAYLAND_DISPLAY name none that works), so nobody "
           "could press \"Démarrer\" here.\n"
           "To photograph lightning without a window, run fulgrenix-session (see fulgrenix-session --help);\n"
           "to run the program without a window anyway, set FULGRENIX_DISPLAY=headless.\n";
}
