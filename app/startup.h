#pragma once
// Start-up and shutdown of the program on the current emulated session,
// shared by main() and the tests.

// Creates the application with its icon, titles it, builds the main window
// and the hidden about window, then shows the main window as the launcher
// asks (`ShowCommand`: SW_SHOWNORMAL, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED).
void StartProgram(int ShowCommand);
// Runs the message loop until the main window is closed; the exit code.
int RunProgram();
// Destroys the windows, newest first, and the application.
void EndProgram();
