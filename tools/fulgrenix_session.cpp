// fulgrenix-session: Fulgrenix watching a camera without a window, worked
// by a scripted operator; prints what the run did.

#include "command_line/command_line.h"
#include "platform/host/terminal.h"
#include "platform/host/v4l2_camera.h"
#include "tools/scripted_session.h"
#include "tools/session_options.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    SessionOptions options;
    try {
        // argv + 1 skips the program's own name.
        options = ParseSessionOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const command_line::UsageError& e) {
        // A usage error prints the refusal and a hint to try help, then exits with
        // command_line::kUsageStatus.
        std::cerr << host::printable(command_line::refusal("fulgrenix-session", e.what())) << '\n'
                  << command_line::try_help("fulgrenix-session") << '\n';
        return command_line::kUsageStatus;
    }
    // help is checked before list_cameras and version, so only the first of them in this order
    // runs; each exits 0 without starting a session.
    if (options.help) {
        std::cout << SessionUsage();
        return 0;
    }
    if (options.list_cameras) {
        std::cout << host::list_v4l2_cameras();
        return 0;
    }
    if (options.version) {
        std::cout << SessionVersion();
        return 0;
    }
    try {
        const SessionReport report = RunScriptedSession(options);
        // Any stop signal other than SIGINT is named SIGTERM here.
        if (report.stop_signal != 0)
            std::cerr << "fulgrenix-session: stopped early by " << (report.stop_signal == SIGINT ? "SIGINT" : "SIGTERM")
                      << '\n';
        std::cout << "frames: " << report.frames << '\n'
                  << "photos: " << report.photos << '\n'
                  << "beeps: " << report.beeps << '\n'
                  << "errors: " << report.error_boxes << '\n'
                  << "folder: " << host::printable(report.folder) << '\n';
        for (const std::string& text : report.error_texts) std::cout << "error: " << host::printable(text) << '\n';
        // SessionExitStatus decides the exit code from the report, not this function.
        return SessionExitStatus(report);
    } catch (const SessionSetupError& e) {
        std::cerr << "fulgrenix-session: " << host::printable(e.what()) << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "fulgrenix-session: " << host::printable(e.what()) << '\n';
        return 1;
    }
}
