#pragma once
// What the whole screen shows, as the system's Print Screen handling
// captures it.

#include "platform/win/gdi.h"

namespace win {

class System;

// The plain desktop background behind every window.
constexpr COLORREF kDesktopColor = 0x808000;
// The face a window shows while it has no picture of its own.
constexpr COLORREF kWindowFaceColor = 0xC8D0D4;
// Desktops run at 32 bits per pixel.
constexpr int kScreenBitsPerPixel = 32;

// The screen at the session's size: the desktop with the visible top-level
// windows over it, older windows below newer ones.
Dib ComposeScreen(const System& sys);

}  // namespace win
