#pragma once
// The display of a machine without a screen: windows that nobody sees,
// pictures that go nowhere, and no input. Waiting for input only sleeps
// the time asked (at most a second while asked to wait without end), so a
// program's loop keeps running its timers. Chosen only when named.

#include "platform/host/display.h"

#include <memory>

namespace host {

std::unique_ptr<Display> open_headless_display();

}  // namespace host
