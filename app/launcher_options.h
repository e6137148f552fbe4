#pragma once
// What the launcher answers itself before the program starts: the program
// takes no arguments, but a user asking for help or the version gets an
// answer instead of a window, and a mistyped option an error, not a
// window that ignores it.

#include "command_line/command_line.h"

#include <string>
#include <vector>

enum class LauncherRequest {
    Run,  // start the program
    Help,
    Version,
};

// --help (or -h) or --version, whichever comes first, answers whatever
// follows it. Throws command_line::UsageError for any other option and for
// any operand: the program has no command line to take them.
LauncherRequest ReadLauncherArguments(const std::vector<std::string>& Args);

std::string LauncherHelp();
std::string LauncherVersion();
// Why the program does not start by itself where no display could be opened.
std::string NoDisplayMessage();
