#pragma once
// The scripted session's command line.

#include "command_line/command_line.h"
#include "platform/win/system_options.h"

#include <optional>
#include <string>
#include <vector>

struct SessionOptions {
    std::string camera = "storm";
    std::optional<int> threshold;  // percent; unset: left as the program starts
    std::optional<bool> sound;     // unset: left as the program starts
    std::int64_t detection_ms = 10000;
    // Run until the camera (a recording) has reached its end instead.
    bool until_end = false;
    // Only list the machine's cameras and what they offer.
    bool list_cameras = false;
    win::ClockKind clock = win::ClockKind::Virtual;
    std::string desktop;     // empty: a new temporary folder
    std::string screenshot;  // empty: none
    std::string wav;         // empty: none
    int dpi = 96;
    bool help = false;
    bool version = false;
};

// Read by the rules every program of ours follows (command_line.h).
// Throws command_line::UsageError for an unknown option, a missing or bad
// value, or an operand: the session takes none.
SessionOptions ParseSessionOptions(const std::vector<std::string>& args);

// What --help prints.
std::string SessionUsage();
// What --version prints.
std::string SessionVersion();
