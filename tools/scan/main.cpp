// fulgrenix-scan: the lightning in filmed storms, found frame by frame.

#include "tools/scan/options.h"
#include "tools/scan/scan_video.h"

#include "command_line/command_line.h"
#include "platform/host/stop_signals.h"
#include "platform/host/terminal.h"

#include <csignal>
#include <iostream>

namespace {

// 130 after Ctrl-C, 143 after SIGTERM, as a shell reports a program those
// signals ended.
int stopped_status() { return 128 + host::pending_stop_signal(); }

}  // namespace

int main(int argc, char** argv) {
    scan::Options options;
    try {
        options = scan::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const command_line::UsageError& e) {
        std::cerr << host::printable(command_line::refusal("fulgrenix-scan", e.what())) << '\n'
                  << command_line::try_help("fulgrenix-scan") << '\n';
        return command_line::kUsageStatus;
    }
    if (options.help) {
        std::cout << scan::usage();
        return 0;
    }
    if (options.version) {
        std::cout << scan::version();
        return 0;
    }
    // The first Ctrl-C or SIGTERM ends the scan with what it found, its
    // report written; a second one ends the program at once.
    host::catch_stop_signals();
    const std::vector<std::string> folders = scan::default_folders(options.videos);
    int status = 0;
    for (std::size_t i = 0; i < options.videos.size(); ++i) {
        const std::string& video = options.videos[i];
        scan::ScanSettings settings;
        settings.video = video;
        settings.folder = options.output.value_or(folders[i]);
        settings.threshold = options.threshold;
        settings.region = options.region;
        settings.progress = !options.quiet && host::is_terminal(2);
        settings.stop = [] { return host::pending_stop_signal() != 0; };
        try {
            scan::ScanSummary summary = scan::scan_video(settings);
            if (host::pending_stop_signal() == SIGTERM) summary.stopped_by = "SIGTERM";
            std::cout << scan::summary_text(summary) << std::flush;
            if (summary.interrupted) return stopped_status();
        } catch (const std::exception& e) {
            std::cerr << "fulgrenix-scan: " << video << ": " << e.what() << '\n';
            status = 2;
        }
        if (host::pending_stop_signal() != 0) return stopped_status();
    }
    return status;
}
