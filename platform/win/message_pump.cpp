/*
 * The pump's methods build on each other: TakeWaiting drains posted messages, input, the quit
 * request and paint needs; TakeNext adds a non-blocking host poll and then timer messages; PumpOne
 * takes and dispatches one message; and RunFor, RunUntilIdle, RunUntil and SpinUntil loop over
 * PumpOne with clock jumps or Idle. The clock's kind chooses the path: a virtual clock is advanced
 * straight to the next timer, a real one blocks in the host wait or Clock::Wait. Every loop stops
 * on the queue's received-quit flag, so a WM_QUIT taken by any loop ends them all.
 */
#include "platform/win/message_pump.h"

#include "platform/host/realtime_thread.h"
#include "platform/host/stop_signals.h"
#include "platform/win/clock.h"
#include "platform/win/error_codes.h"
#include "platform/win/input.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer_table.h"
#include "platform/win/window_table.h"

#include <algorithm>
#include <stdexcept>

namespace win {

MessagePump::MessagePump(Clock& clock, MessageQueue& queue, WindowTable& windows, TimerTable& timers, Input& input,
                         LastError& last_error)
    : clock_(clock), queue_(queue), windows_(windows), timers_(timers), input_(input), last_error_(last_error) {}

bool MessagePump::QuitReceived() const { return queue_.HasReceivedQuit(); }

bool MessagePump::TakeWaiting(MSG& msg) {
    // The stop signal is checked before anything is taken, so it is seen even while messages keep
    // arriving.
    if (on_stop_signal_)
        if (const int signal = host::take_stop_signal(); signal != 0) on_stop_signal_(signal);
    const auto stamp = [&](MSG& m) { m.time = static_cast<DWORD>(clock_.NowMs()); };
    // Thread messages (null hwnd) always pass; a message whose window is gone is dropped and the
    // next one is tried.
    while (queue_.TakePosted(msg)) {
        // Messages to windows that are gone are lost.
        if (msg.hwnd == nullptr || windows_.Find(msg.hwnd) != nullptr) return true;
    }
    if (input_.TakeMessage(msg, static_cast<DWORD>(clock_.NowMs()))) return true;
    // The quit request waits behind every posted message and all input, and is stamped with the
    // clock as it is taken.
    if (queue_.TakeQuit(msg)) {
        stamp(msg);
        return true;
    }
    // The first window in table order that is both visible and marked gets WM_PAINT; clearing the
    // mark here keeps the same window from coming back on every take, while a hidden window keeps
    // its mark and is painted once shown.
    for (HWND h : windows_.All()) {
        Window* w = windows_.Find(h);
        if (w->needs_paint && w->visible) {
            w->needs_paint = false;
            msg = MSG{};
            msg.hwnd = h;
            msg.message = WM_PAINT;
            stamp(msg);
            return true;
        }
    }
    return false;
}

// woke_boosted_ is set only by Idle, so the boost survives exactly one TakeNext after a wait; any
// other call drops it first.
bool MessagePump::TakeNext(MSG& msg, std::int64_t timers_due_by) {
    // The boost of a wait lasts through the message the thread woke for;
    // a thread that always has work never waits and is never boosted.
    if (woke_boosted_)
        woke_boosted_ = false;
    else
        host::drop_thread_boost();
    if (TakeWaiting(msg)) return true;
    // A tick that outlasts its period leaves the next one due at once: the
    // host is asked for what came in before it, or a click on "Stop" would
    // wait behind ticks for ever.
    if (host_wait_) {
        host_wait_(0);
        if (TakeWaiting(msg)) return true;
    }
    // Timers are brought up to the current time before one is taken.
    timers_.Update(clock_.NowMs());
    Timer t;
    // Only timers that fell due by timers_due_by are taken; RunUntilIdle passes its starting time
    // here.
    if (timers_.TakePending(t, timers_due_by)) {
        msg = MSG{};
        msg.hwnd = t.hwnd;
        msg.message = WM_TIMER;
        msg.wParam = t.id;
        // A timer with a procedure carries it in lParam so that Dispatch calls it directly; a
        // timer without one leaves lParam 0 and goes to the window procedure.
        msg.lParam = reinterpret_cast<LPARAM>(t.proc);
        msg.time = static_cast<DWORD>(clock_.NowMs());
        // The clock is told when the timer fell due, not when it was taken.
        clock_.FollowOnFrom(t.fell_due_ms * 1000);
        return true;
    }
    return false;
}

MSG MessagePump::WaitForNext() {
    MSG msg;
    while (!TakeNext(msg)) Idle();
    return msg;
}

LRESULT MessagePump::Dispatch(const MSG& msg) {
    if (msg.message == WM_TIMER && msg.lParam != 0) {
        const auto proc = reinterpret_cast<TIMERPROC>(msg.lParam);
        // The timer procedure gets the message's time stamp as its last argument, and the window
        // need not exist.
        proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
        return 0;
    }
    // A thread message has no window procedure to run, so it is consumed and 0 returned.
    if (msg.hwnd == nullptr) return 0;
    const Window* w = windows_.Find(msg.hwnd);
    if (w == nullptr) {
        last_error_.Set(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return w->proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

void MessagePump::Idle(std::int64_t until_ms) {
    const std::int64_t next = timers_.NextDue();
    // Whichever limit comes first, where -1 means none: next 500 with until_ms -1 gives 500, next
    // -1 with until_ms 300 gives 300, both set gives the smaller, both -1 gives -1.
    const std::int64_t until = next < 0 ? until_ms : until_ms < 0 ? next : std::min(next, until_ms);
    if (clock_.Kind() == ClockKind::Virtual) {
        if (until < 0) throw std::logic_error("the virtual clock is idle with nothing left to happen");
        clock_.AdvanceTo(until);
        return;
    }
    // A moment already past gives a timeout of 0, not a negative one, which would mean forever.
    std::int64_t timeout = until < 0 ? -1 : std::max<std::int64_t>(0, until - clock_.NowMs());
    // A signal is seen only between waits.
    if (on_stop_signal_) timeout = timeout < 0 ? kStopSignalPollMs : std::min(timeout, kStopSignalPollMs);
    host::boost_thread();
    woke_boosted_ = true;
    // Without a host wait, forever becomes a 10 ms wait and 0 becomes 1 ms; the caller loops and
    // tries again.
    if (host_wait_)
        host_wait_(timeout);
    else
        clock_.Wait(timeout < 0 ? 10 : std::max<std::int64_t>(1, timeout));
}

bool MessagePump::PumpOne(std::int64_t timers_due_by) {
    MSG msg;
    if (!TakeNext(msg, timers_due_by)) return false;
    // A WM_QUIT posted as an ordinary message also reaches here, so it too is recorded as
    // received, with its wParam as the code.
    if (msg.message == WM_QUIT) {
        queue_.QuitReceived(static_cast<int>(msg.wParam));
        return true;
    }
    Dispatch(msg);
    return true;
}

void MessagePump::RunFor(std::int64_t ms) {
    if (clock_.Kind() != ClockKind::Virtual) throw std::logic_error("RunFor drives the virtual clock only");
    const std::int64_t deadline = clock_.NowMs() + ms;
    // The <= lets a timer due exactly at the deadline run.
    while (!QuitReceived() && clock_.NowMs() <= deadline) {
        if (PumpOne()) continue;
        const std::int64_t next = timers_.NextDue();
        if (next < 0 || next > deadline) break;
        clock_.AdvanceTo(next);
    }
    // The clock ends at the deadline even when the loop left early on the quit request or because
    // nothing was left to do.
    clock_.AdvanceTo(deadline);
}

void MessagePump::RunUntilIdle() {
    // Fixing now means timers that fall due while handlers run are left for a later loop, so this
    // returns even when every tick outlasts its period.
    const std::int64_t now = clock_.NowMs();
    while (!QuitReceived() && PumpOne(now)) {
    }
}

void MessagePump::RunUntil(std::int64_t deadline_ms, const std::function<bool()>& done, std::int64_t step_ms) {
    while (!QuitReceived() && clock_.NowMs() < deadline_ms && !done()) {
        if (clock_.Kind() == ClockKind::Virtual) {
            // Each step is step_ms or what remains, whichever is smaller: deadline 1000, now 0,
            // step 250 gives four RunFor(250) calls, with done asked before each.
            RunFor(std::min(deadline_ms - clock_.NowMs(), step_ms));
            continue;
        }
        if (PumpOne()) continue;
        // On the real clock, a wait never runs past the deadline.
        Idle(deadline_ms);
    }
}

MessagePump::Spin MessagePump::SpinUntil(const std::function<bool()>& done, std::int64_t give_up_ms) {
    if (clock_.Kind() != ClockKind::Virtual) throw std::logic_error("SpinUntil drives the virtual clock only");
    for (;;) {
        const std::int64_t before = clock_.NowMs();
        // RunFor(0) dispatches everything due at this moment without moving the clock.
        RunFor(0);
        if (done()) return Spin::Done;
        // give_up_ms is a moment on the clock, compared with NowMs, not a span.
        if (clock_.NowMs() > give_up_ms) return Spin::GaveUp;
        // A handler held the thread: what fell due meanwhile goes first.
        if (clock_.NowMs() != before) continue;
        const std::int64_t next = timers_.NextDue();
        if (next < 0) return Spin::Stalled;
        clock_.AdvanceTo(next);
    }
}

}  // namespace win
