#pragma once
// Video capture: the capture window and the messages a program sends it.
// A capture window is an ordinary window whose procedure drives a capture
// driver of the session's list (platform/win/capture_drivers.h) and keeps
// the last frame it grabbed.

#include "platform/win/types.h"

constexpr UINT WM_CAP_START = WM_USER;
// wParam: the driver's index in the list. TRUE when the driver is connected.
constexpr UINT WM_CAP_DRIVER_CONNECT = WM_CAP_START + 10;
// Puts the last grabbed frame on the clipboard as a bitmap, replacing what
// it held. TRUE when it did. After a grab that delivered nothing the
// clipboard is emptied and nothing is put on it.
constexpr UINT WM_CAP_EDIT_COPY = WM_CAP_START + 30;
// Returns once the driver has delivered a frame into the window's buffer.
// TRUE when a frame arrived.
constexpr UINT WM_CAP_GRAB_FRAME = WM_CAP_START + 60;

// The signature of capCreateCaptureWindowA, as a program binds it from the
// capture library.
using CapCreateCaptureWindowAProc = HWND (*)(LPCSTR window_name, DWORD style, int x, int y, int width, int height,
                                             HWND parent, int id);

namespace win {

// The capture library's export. Programs reach it through the loader
// (LoadLibraryA + GetProcAddress), which is why it is not a global call.
// A style without WS_CHILD gives a top-level window owned by `parent`; 0
// when the window cannot be made.
HWND capCreateCaptureWindowA(LPCSTR window_name, DWORD style, int x, int y, int width, int height, HWND parent, int id);

}  // namespace win
