#pragma once
// Synthesised key presses.

#include "platform/win/types.h"

constexpr BYTE VK_SNAPSHOT = 0x2C;

constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

// Print Screen coming back up makes the system put a picture of the whole
// screen on the clipboard, in place of what it held (nothing happens while
// another program holds the clipboard open). Its press does nothing. Any
// other key is pressed or released as the keyboard would.
void keybd_event(BYTE vk, BYTE scan, DWORD flags, UINT_PTR extra_info);
