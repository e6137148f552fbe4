#pragma once
// The program's start as the system's loader does it, for main(), the
// scripted session and the tests.

#include <string>

namespace win {
class Machine;
}

// Starts the program on `OnMachine`, which must be the current machine:
// binds the capture library the program imports (without it the program
// does not start at all: false, with the reason in `Why`), registers the
// program's resources, then starts the program (StartProgram).
bool LaunchProgram(win::Machine& OnMachine, int ShowCommand, std::string& Why);
