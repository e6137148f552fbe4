#pragma once
// How an emulated session is made: its clock, its timer limit, and the
// screen it shows its windows on.

#include "platform/win/clock.h"
#include "platform/win/timer_table.h"

#include <cstddef>

namespace win {

struct SystemOptions {
    ClockKind clock = ClockKind::Virtual;
    // Timers the session can hand out at once; tests lower it to make
    // SetTimer fail.
    std::size_t timer_limit = TimerTable::kDefaultLimit;
    int screen_width = 1024;
    int screen_height = 768;
    // Screen density in dots per inch; the desktop's layout unit is 96.
    int dpi = 96;
};

}  // namespace win
