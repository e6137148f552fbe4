#pragma once
// What the whole screen shows, as the system's Print Screen handling
// captures it.

#include "platform/win/dib.h"

#include <string>

namespace win {

struct Session;

// The plain desktop background behind every window.
constexpr COLORREF kDesktopColor = 0x808000;
// Desktops run at 32 bits per pixel.
constexpr int kScreenBitsPerPixel = 32;

// The screen at the session's size: the desktop with the visible top-level
// windows over it as drawn, frames included, back to front.
Dib ComposeScreen(const Session& sys);

// Headless pictures as PNG files: one window (its client area, or with its
// frame) and the whole screen. Throw std::runtime_error when the file
// cannot be written or the window does not exist.
void SaveWindowPicture(HWND hwnd, bool with_frame, const std::string& host_path);
void SaveScreenPicture(const std::string& host_path);
// The same picture in memory.
Dib WindowPictureOf(HWND hwnd, bool with_frame);

}  // namespace win
