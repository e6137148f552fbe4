#pragma once
// The scanner's command line.

#include "command_line/command_line.h"

#include <optional>
#include <string>
#include <vector>

namespace scan {

// A rectangle of the upright picture, in pixels from its top-left corner.
struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Region&) const = default;
};

struct Options {
    std::vector<std::string> videos;
    std::optional<std::string> output;  // one video only; else beside each video
    std::optional<double> threshold;    // a jump in percent; nothing: chosen from the video
    std::optional<Region> region;       // nothing: the whole frame
    bool quiet = false;                 // no progress line
    bool help = false;
    bool version = false;
};

// Read by the rules every program of ours follows (command_line.h).
// Throws command_line::UsageError for a command line that cannot be used.
Options parse_options(const std::vector<std::string>& args);
std::string usage();
std::string version();

}  // namespace scan
