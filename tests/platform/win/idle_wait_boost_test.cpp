// On a busy machine a timer must be served when it falls due (the beep's
// delay is one): the thread waits for its next message boosted ahead of the
// machine's ordinary work, handles what it woke for so, and is ordinary
// again once it goes back for more. A thread that always has work never
// waits, so it is never boosted.

#include "platform/win/clock.h"
#include "platform/win/input.h"
#include "platform/win/last_error.h"
#include "platform/win/message_pump.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer_table.h"
#include "platform/win/window_table.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <thread>

namespace {

bool Boosted() {
    int policy = SCHED_OTHER;
    sched_param priority{};
    pthread_getschedparam(pthread_self(), &policy, &priority);
    return policy != SCHED_OTHER;
}

// Asked on a thread of its own, which ends with whatever it was given.
bool SystemAllowsBoost() {
    bool allowed = false;
    std::thread([&] {
        sched_param raised{};
        raised.sched_priority = sched_get_priority_min(SCHED_RR);
        allowed = pthread_setschedparam(pthread_self(), SCHED_RR, &raised) == 0;
    }).join();
    return allowed;
}

struct Seen {
    bool before = true;
    bool handling_what_it_woke_for = false;
    bool back_for_more = true;
    bool handling_what_was_waiting = true;
};

thread_local bool* g_handled_boosted = nullptr;

void Note(HWND, UINT, UINT_PTR, DWORD) { *g_handled_boosted = Boosted(); }

TEST(IdleWaitBoost, LastsThroughTheMessageTheThreadWokeForOnly) {
    if (!SystemAllowsBoost()) GTEST_SKIP() << "this system does not let a thread be scheduled ahead";
    Seen seen;
    std::thread([&] {
        win::Clock clock(win::ClockKind::Real);
        win::MessageQueue queue;
        win::WindowTable windows;
        win::TimerTable timers;
        win::LastError last_error;
        win::Input input(windows, last_error);
        win::MessagePump pump(clock, queue, windows, timers, input, last_error);
        seen.before = Boosted();

        const UINT_PTR delay = timers.Set(nullptr, 0, 20, Note, clock.NowMs());
        g_handled_boosted = &seen.handling_what_it_woke_for;
        pump.Dispatch(pump.WaitForNext());
        timers.Kill(nullptr, delay);

        MSG msg{};
        pump.TakeNext(msg);
        seen.back_for_more = Boosted();

        // A timer already due when the thread comes back: taken at once,
        // with no wait, and handled as ordinary work.
        timers.Set(nullptr, 0, 10, Note, clock.NowMs() - 20);
        g_handled_boosted = &seen.handling_what_was_waiting;
        ASSERT_TRUE(pump.TakeNext(msg));
        pump.Dispatch(msg);
    }).join();
    EXPECT_FALSE(seen.before);
    EXPECT_TRUE(seen.handling_what_it_woke_for);
    EXPECT_FALSE(seen.back_for_more);
    EXPECT_FALSE(seen.handling_what_was_waiting);
}

}  // namespace
