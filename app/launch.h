#pragma once
// The program's start as the system's loader does it, for main() and the
// scripted session.

#include <string>

// Binds the capture library the program imports (without it the program
// does not start at all: false, with the reason in `Why`), registers the
// program's resources, then starts the program (StartProgram).
bool LaunchProgram(int ShowCommand, std::string& Why);
