#pragma once
// The SDL2 display backend: one SDL window per real window, each showing
// its picture through the window's framebuffer surface (no GPU renderer,
// so nothing runs between repaints).

#include "platform/host/display.h"

#include <memory>

namespace host {

// Throws DisplayError when SDL video cannot start.
std::unique_ptr<Display> open_sdl_display();

}  // namespace host
