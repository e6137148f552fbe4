#pragma once
// Synthesised mouse movements and clicks, into the same input stream as
// the host's real mouse.

#include "platform/win/types.h"

constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;

// Moves the pointer to the screen point, as if the mouse moved there.
BOOL SetCursorPos(int x, int y);
// The left button pressed or released where the pointer is; other buttons,
// movements and the wheel are not synthesised.
void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, UINT_PTR extra_info);
