// fulgrenix-scan: the lightning in filmed storms, found frame by frame.

#include "tools/scan/options.h"
#include "tools/scan/scan_video.h"

#include "command_line/command_line.h"
#include "platform/host/terminal.h"

#include <csignal>
#include <iostream>

namespace {

volatile std::sig_atomic_t stop_requested = 0;

// The first Ctrl-C ends the scan with what it found; a second one ends the
// program at once.
extern "C" void on_interrupt(int) {
    stop_requested = 1;
    std::signal(SIGINT, SIG_DFL);
}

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
    std::signal(SIGINT, on_interrupt);
    int status = 0;
    for (const std::string& video : options.videos) {
        scan::ScanSettings settings;
        settings.video = video;
        settings.folder = options.output.value_or(scan::default_folder(video));
        settings.threshold = options.threshold;
        settings.region = options.region;
        settings.progress = !options.quiet && host::is_terminal(2);
        settings.stop = &stop_requested;
        try {
            const scan::ScanSummary summary = scan::scan_video(settings);
            std::cout << scan::summary_text(summary) << std::flush;
            if (summary.interrupted) return 130;
        } catch (const std::exception& e) {
            std::cerr << "fulgrenix-scan: " << video << ": " << e.what() << '\n';
            status = 2;
        }
        if (stop_requested) return 130;
    }
    return status;
}
