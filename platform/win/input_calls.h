#pragma once
// The mouse and keyboard calls of the emulated Windows, on the session's
// input.

#include "platform/win/input.h"
#include "platform/win/types.h"

#include <cstdint>

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
HWND WindowFromPoint(POINT point);
BOOL ClientToScreen(HWND hwnd, POINT* point);
// Negative while the key is down.
std::int16_t GetKeyState(int vk);
std::int16_t GetAsyncKeyState(int vk);
