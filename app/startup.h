#pragma once
// Start-up and shutdown of the program on the current emulated session,
// shared by main() and the tests.

// Creates the application, titles it and builds the main window, then
// shows it. `ShowCommand` is the launcher's request (SW_SHOWNORMAL, ...).
void StartProgram(int ShowCommand);
// Runs the message loop until the main window is closed; the exit code.
int RunProgram();
// Destroys the windows, newest first, and the application.
void EndProgram();
