#pragma once
// The camera link: a hidden capture window, owned by the main window, with
// the first capture driver connected to it.

#include "platform/vcl/Controls.h"

#include <string>

// The capture window, set once by OpenCameraLink for the whole run; 0 when
// it could not be made (every message to it is then lost).
extern HWND CaptureWindow;

// Binds capCreateCaptureWindowA from the capture library at its fixed path,
// as the program's start does. False, with the system's explanation in
// `Why`, when the library or the function is not there: the program must
// not start then.
bool BindCaptureLibrary(std::string& Why);

// Presses and releases Print Screen, so that the clipboard holds a picture
// of the screen, makes the hidden capture window owned by `MainWindow` and
// connects driver 0 to it. Neither result is tested: without a camera the
// program goes on with the screen picture.
void OpenCameraLink(TWinControl* MainWindow);
