#pragma once
// The scanner's command line.

#include <optional>
#include <stdexcept>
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

// A command line that cannot be used; the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options parse_options(const std::vector<std::string>& args);
std::string usage();
std::string version();

}  // namespace scan
