#pragma once
// One video scanned: every frame measured once, the lightning frames saved
// as JPEG photos named by their moment, and the folder's report, plot and
// contact sheet written.

#include "tools/scan/options.h"
#include "tools/scan/scan_error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace scan {

struct ScanSettings {
    std::string video;
    std::string folder;               // made when missing
    std::optional<double> threshold;  // nothing: chosen from the video's jumps
    std::optional<Region> region;
    bool progress = false;       // a progress line on standard error
    std::function<bool()> stop;  // true: end now with what was found
};

struct ScanSummary {
    std::string video;
    std::string folder;
    std::string describe;  // "h264 1920x1080, turned 90 degrees"
    std::string coverage;  // what part of each frame was measured
    std::int64_t frames = 0;
    std::int64_t duration_us = 0;  // from the first frame to the last
    int events = 0;
    int saved = 0;
    int unsaved = 0;  // above the threshold but not saved (the early guess was too high)
    double threshold = 0;
    bool automatic = true;
    double jump_median = 0;
    double jump_spread = 0;
    int sheet_events = 0;  // events whose photo the contact sheet could show
    int sheet_shown = 0;   // of those, the ones it shows
    bool interrupted = false;
    std::string stopped_by = "Ctrl-C";  // what interrupted it
    std::string stopped;                // where a cut or damaged video stopped, "" when it ended
};

// The default folder: "storm.mp4" -> "storm-lightning" beside it.
std::string default_folder(const std::string& video);
// The default folders of videos scanned in one call: those of different
// videos with the same stem beside each other ("storm.mp4", "storm.mkv")
// are named after the whole name ("storm.mp4-lightning").
std::vector<std::string> default_folders(const std::vector<std::string>& videos);

ScanSummary scan_video(const ScanSettings& settings);

// The lines printed after a video.
std::string summary_text(const ScanSummary& s);

}  // namespace scan
