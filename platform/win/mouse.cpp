/*
 * Both calls feed the current session's Input, from which the pump takes input messages;
 * mouse_event reads only its flags.
 */
#include "platform/win/mouse.h"

#include "platform/win/input.h"
#include "platform/win/session.h"

BOOL SetCursorPos(int x, int y) {
    win::CurrentSession().input.MoveMouse({x, y});
    return TRUE;
}

void mouse_event(DWORD flags, DWORD, DWORD, DWORD, UINT_PTR) {
    win::Input& input = win::CurrentSession().input;
    // With both flags in one call, the press goes first, making one click.
    if ((flags & MOUSEEVENTF_LEFTDOWN) != 0) input.PressButton();
    if ((flags & MOUSEEVENTF_LEFTUP) != 0) input.ReleaseButton();
}
