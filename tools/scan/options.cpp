/*
 * Reads the scanner's arguments with the shared command_line reader against a table of options. It
 * then turns each given option into a field of Options in the order given, so a later repeat
 * overrides an earlier one. Each value is checked by its own parser, which throws what
 * command_line::invalid_value gives, with a hint. Checks on the videos follow unless help or
 * version was asked.
 */
#include "tools/scan/options.h"

#include "fulgrenix_version.h"

#include <algorithm>
#include <charconv>
#include <cmath>


namespace scan {
namespace {

using command_line::Given;

// Each key ties a row of kOptions to its case in parse_options.
enum Key { kThreshold, kRegion, kOutput, kQuiet, kHelp, kVersion };

constexpr command_line::Option kOptions[] = {
    {.key = kThreshold, .name = "threshold", .letter = 't', .takes_value = true},
    {.key = kRegion, .name = "region", .letter = 'r', .takes_value = true},
    {.key = kOutput, .name = "output", .letter = 'o', .takes_value = true},
    {.key = kQuiet, .name = "quiet", .letter = 'q'},
    {.key = kHelp, .name = "help", .letter = 'h', .answers = true},
    {.key = kVersion, .name = "version", .answers = true},
};

double parse_threshold(const Given& given) {
    const std::string& text = given.value;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars must consume the whole text, so "3%" and " 3" fail. So do nan and inf, 0,
    // negatives and anything over 100.
    if (error != std::errc{} || stop != end || !std::isfinite(value) || value <= 0 || value > 100)
        throw command_line::invalid_value(given, "use auto or a jump in percent above 0 and at most 100");
    return value;
}

Region parse_region(const Given& given) {
    const std::string& text = given.value;
    Region r;
    // One loop fills the four fields in order through pointers: "10,20,640,360" gives x 10, y 20,
    // width 640 and height 360.
    int* fields[] = {&r.x, &r.y, &r.width, &r.height};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        const auto [stop, error] = std::from_chars(at, end, *fields[i]);
        const bool last = i == 3;
        // Every number but the last must be followed by a comma, and the last must end the text.
        // from_chars accepts a minus sign for int, so negatives are caught by the check below
        // zero.
        if (error != std::errc{} || *fields[i] < 0 || (last ? stop != end : (stop == end || *stop != ',')))
            throw command_line::invalid_value(given, "use X,Y,W,H in pixels of the upright picture");
        // Steps past the comma. After the last field this points past the end, but it is never
        // read again.
        at = stop + 1;
    }
    // Zero is allowed for x and y but not for a size.
    if (r.width == 0 || r.height == 0) throw command_line::invalid_value(given, "use a width and a height above 0");
    return r;
}

// The longest path the system takes, and the longest name in a folder:
// beyond them no folder can be made, so say so before the video is read.
constexpr std::size_t kLongestPath = 4095;
constexpr std::size_t kLongestName = 255;

std::string parse_output(const Given& given) {
    const std::string& folder = given.value;
    if (folder.empty()) throw command_line::invalid_value(given, "name a folder");
    if (folder.size() > kLongestPath)
        throw command_line::invalid_value(given, "the path is longer than " + std::to_string(kLongestPath) + " bytes");
    std::size_t start = 0;
    while (start < folder.size()) {
        // Each piece between slashes is measured; past the last slash, find gives npos, which is
        // taken as the end.
        const std::size_t stop = std::min(folder.find('/', start), folder.size());
        if (stop - start > kLongestName)
            throw command_line::invalid_value(
                given, "a folder name in it is longer than " + std::to_string(kLongestName) + " bytes");
        // A leading or doubled slash gives an empty piece, which passes.
        start = stop + 1;
    }
    return folder;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
    const command_line::Reading reading = command_line::read(kOptions, args);
    Options options;
    for (const Given& given : reading.options) {
        switch (given.key) {
            case kThreshold:
                // "auto" clears any number given earlier, so the last threshold given wins.
                if (given.value == "auto")
                    options.threshold.reset();
                else
                    options.threshold = parse_threshold(given);
                break;
            case kRegion: options.region = parse_region(given); break;
            case kOutput: options.output = parse_output(given); break;
            case kQuiet: options.quiet = true; break;
            case kHelp: options.help = true; break;
            case kVersion: options.version = true; break;
        }
    }
    // Help or version returns before any video is required, so --help alone is not an error.
    if (options.help || options.version) return options;
    options.videos = reading.operands;
    if (options.videos.empty()) throw command_line::UsageError("no video given");
    // A single output folder is refused for several videos.
    if (options.output && options.videos.size() > 1)
        throw command_line::UsageError("--output takes one video; several videos each go beside themselves");
    return options;
}

std::string usage() {
    return command_line::usage_line("fulgrenix-scan", "[OPTION]... VIDEO...") +
           "\n"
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
           "An option's value may also follow an equals sign (--threshold=3) or its\n"
           "letter (-t3); letters may be grouped (-qt 3). After --, every argument is\n"
           "a video, even one that starts with a dash.\n"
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

// The version text ends in a newline, as main prints it unchanged.
std::string version() { return std::string("fulgrenix-scan ") + FULGRENIX_VERSION + "\n"; }

}  // namespace scan
