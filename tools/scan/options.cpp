#include "tools/scan/options.h"

#include <charconv>
#include <cmath>

#ifndef FULGRENIX_VERSION
#define FULGRENIX_VERSION "1.0.0"
#endif

namespace scan {
namespace {

double parse_threshold(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || !std::isfinite(value) || value <= 0 || value > 100)
        throw UsageError("--threshold wants auto or a jump in percent above 0 and at most 100, not \"" + text + "\"");
    return value;
}

Region parse_region(const std::string& text) {
    Region r;
    int* fields[] = {&r.x, &r.y, &r.width, &r.height};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        const auto [stop, error] = std::from_chars(at, end, *fields[i]);
        const bool last = i == 3;
        if (error != std::errc{} || *fields[i] < 0 || (last ? stop != end : (stop == end || *stop != ',')))
            throw UsageError("--region wants X,Y,W,H in pixels of the upright picture, not \"" + text + "\"");
        at = stop + 1;
    }
    if (r.width == 0 || r.height == 0) throw UsageError("--region needs a width and a height above 0");
    return r;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
    Options options;
    bool only_files = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
            options.videos.push_back(arg);
            continue;
        }
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--") {
            only_files = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--threshold" || arg == "-t") {
            const std::string& text = value();
            if (text == "auto")
                options.threshold.reset();
            else
                options.threshold = parse_threshold(text);
        } else if (arg == "--region" || arg == "-r") {
            options.region = parse_region(value());
        } else if (arg == "--output" || arg == "-o") {
            options.output = value();
            if (options.output->empty()) throw UsageError("--output needs a folder");
        } else {
            throw UsageError("unknown option " + arg + " (see --help)");
        }
    }
    if (options.help || options.version) return options;
    if (options.videos.empty()) throw UsageError("no video given (see --help)");
    if (options.output && options.videos.size() > 1)
        throw UsageError("--output takes one video; several videos each go beside themselves");
    return options;
}

std::string usage() {
    return "Usage: fulgrenix-scan [OPTION]... VIDEO...\n"
           "Finds the lightning in filmed storms: every frame of each VIDEO is examined,\n"
           "every frame that flashes is saved as a JPEG named by its moment, with a\n"
           "report of every frame, a plot of the night and a sheet of the flashes.\n"
           "\n"
           "  -t, --threshold auto|P  the jump over the recent sky, in percent of full\n"
           "                          brightness, from which a frame is lightning\n"
           "                          (default auto: chosen from the video's own jumps)\n"
           "  -r, --region X,Y,W,H    watch only this part of the upright picture\n"
           "  -o, --output DIR        the folder for one video's results\n"
           "                          (default: beside the video, storm.mp4 -> storm-lightning/)\n"
           "  -q, --quiet             no progress line\n"
           "  -h, --help              this text\n"
           "      --version           the version\n"
           "\n"
           "A frame's level is the mean brightness of one row of pixels in four of the\n"
           "frame (or the region), each row whole: a quarter of its pixels; in a video\n"
           "filmed turned, one column in four. The summary says how much that covers.\n"
           "\n"
           "Each folder holds the saved frames (STEM-HHhMMmSS.SSSs-fNNNNNN.jpeg: the\n"
           "moment report.csv gives the frame, and its number), report.csv (one row per\n"
           "frame), levels.png and contact.png. Ctrl-C stops with what was found so far.\n"
           "Exit status: 0 done, 2 a bad option or a video that could not be scanned, 130\n"
           "stopped by Ctrl-C.\n";
}

std::string version() { return std::string("fulgrenix-scan ") + FULGRENIX_VERSION + "\n"; }

}  // namespace scan
