#pragma once
// What the launcher answers itself before the program starts: the program
// takes no arguments, but a user asking for help or the version gets an
// answer instead of a window.

#include <string>
#include <vector>

enum class LauncherRequest {
    Run,  // start the program; the arguments are ignored
    Help,
    Version,
};

// The first --help (or -h) or --version among `Args` decides.
LauncherRequest ReadLauncherArguments(const std::vector<std::string>& Args);

std::string LauncherHelp();
std::string LauncherVersion();
// Why the program does not start by itself where no display could be opened.
std::string NoDisplayMessage();
