/*
 * Finds the capture window's maker in the capture library, then uses it to open the camera link.
 * BindCaptureLibrary must succeed before OpenCameraLink, which throws otherwise. The bound
 * function pointer stays in this file, while CaptureWindow is shared with the code that sends
 * capture messages.
 */
#include "capture/camera_link.h"

#include "platform/win/keyboard.h"
#include "platform/win/loader_calls.h"
#include "platform/win/vfw.h"
#include "platform/win/winuser.h"

#include <stdexcept>

HWND CaptureWindow = nullptr;

namespace {

constexpr const char* kCaptureLibrary = "C:\\windows\\system32\\avicap32.dll";

CapCreateCaptureWindowAProc capCreateCaptureWindowA = nullptr;

}  // namespace

bool BindCaptureLibrary(std::string& Why) {
    // Cleared first, so a failed bind makes OpenCameraLink throw instead of using a pointer from
    // an earlier bind.
    capCreateCaptureWindowA = nullptr;
    const HMODULE library = LoadLibraryA(kCaptureLibrary);
    if (library == nullptr) {
        Why = std::string("L'exécution du code ne peut pas continuer car ") + kCaptureLibrary + " est introuvable.";
        return false;
    }
    const FARPROC proc = GetProcAddress(library, "capCreateCaptureWindowA");
    if (proc == nullptr) {
        // Nothing would use the library without its function, so it is released at once.
        FreeLibrary(library);
        Why = std::string(
                  "Le point d'entrée de procédure capCreateCaptureWindowA est introuvable dans la "
                  "bibliothèque de liens dynamiques ") +
              kCaptureLibrary + ".";
        return false;
    }
    // The library stays loaded for the whole run.
    capCreateCaptureWindowA = reinterpret_cast<CapCreateCaptureWindowAProc>(proc);
    return true;
}

void OpenCameraLink(TWinControl* MainWindow) {
    if (capCreateCaptureWindowA == nullptr) throw std::logic_error("the capture library is not bound");
    // Print Screen goes down as an extended key and comes back up, so the clipboard gets the
    // screen picture before any camera frame.
    keybd_event(VK_SNAPSHOT, 0, KEYEVENTF_EXTENDEDKEY, 0);
    keybd_event(VK_SNAPSHOT, 0, KEYEVENTF_KEYUP, 0);
    // A 640 x 480 window at 0,0 with style 0, owned by the main window's handle, using capture
    // window id 0.
    CaptureWindow = capCreateCaptureWindowA(nullptr, 0, 0, 0, 640, 480, MainWindow->Handle(), 0);
    SendMessageA(CaptureWindow, WM_CAP_DRIVER_CONNECT, 0, 0);
}
