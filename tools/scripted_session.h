#pragma once
// One scripted run of the unchanged program on an emulated machine without
// a window. An operator works it through the mouse and keyboard: sets the
// level and the sound as asked, presses "Démarrer", lets detection run,
// presses "Stop", waits for the last beep, and closes the program with
// Alt+F4. Every error box that opens meanwhile is read and dismissed.
// SIGINT or SIGTERM during the run ends it early the same way, without the
// wait for the last beep.

#include "tools/session_options.h"

#include <stdexcept>
#include <string>
#include <vector>

// The run could not be set up (a camera or a file that cannot be opened);
// nothing ran.
class SessionSetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SessionReport {
    int frames = 0;  // as the frame counter shows at the end
    int photos = 0;  // photo files the run wrote
    int beeps = 0;   // double beeps
    int error_boxes = 0;
    std::vector<std::string> error_texts;  // distinct, in order of showing
    std::string folder;                    // where the photos go
    int stop_signal = 0;                   // the signal that ended the run early, or 0
};

// Throws SessionSetupError, or std::runtime_error when the program could
// not be started or worked as scripted.
SessionReport RunScriptedSession(const SessionOptions& options);

// The exit status of a run that went ahead: stopped by a signal, as the
// shell reports one (130 for SIGINT, 143 for SIGTERM); else 1 when any
// error box opened, 0 when none did.
int SessionExitStatus(const SessionReport& report);
