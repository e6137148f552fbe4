#pragma once
// The one message pump of the session's user-interface thread: it takes
// messages in Windows order, dispatches them, and lets time pass when
// nothing is waiting. GetMessage, the program's loop, modal loops, tests
// and the scripted session all go through it.

#include "platform/win/types.h"

#include <cstdint>
#include <functional>

namespace win {

class Clock;
class Input;
class LastError;
class MessageQueue;
class TimerTable;
class WindowTable;

// While the real clock waits for a message, it looks for a stop signal
// this often.
constexpr std::int64_t kStopSignalPollMs = 100;

class MessagePump {
public:
    MessagePump(Clock& clock, MessageQueue& queue, WindowTable& windows, TimerTable& timers, Input& input,
                LastError& last_error);
    MessagePump(const MessagePump&) = delete;
    MessagePump& operator=(const MessagePump&) = delete;

    // The host's wait, given by the host: wait at most `timeout_ms` (-1
    // forever) for input, posting what arrives. Asked with 0 before every
    // timer message, so that input never waits behind a tick that is due.
    using HostWait = std::function<void(std::int64_t timeout_ms)>;
    void SetHostWait(HostWait wait) { host_wait_ = std::move(wait); }
    // Given a stop signal that came (see StopSignals); looked at each time
    // a message is taken. Empty: signals are not watched.
    void WatchStopSignals(std::function<void(int signal)> on_stop) { on_stop_signal_ = std::move(on_stop); }

    // Takes the next message in Windows order: posted messages, input,
    // the quit request, WM_PAINT for windows that need it, then what the
    // host has brought in meanwhile, WM_TIMER last (only for timers that
    // fell due by `timers_due_by`). False when nothing is waiting.
    bool TakeNext(MSG& msg, std::int64_t timers_due_by = INT64_MAX);
    // Takes the next message, letting time pass until one comes (Idle).
    MSG WaitForNext();
    // Runs the window or timer procedure a message is for.
    LRESULT Dispatch(const MSG& msg);

    // Nothing is waiting: time passes until the next timer falls due, or
    // until `until_ms` by the clock (-1: no limit) if that comes first. The
    // virtual clock jumps there (and throws when nothing can ever happen);
    // the real one waits on the host for input meanwhile, looking for stop
    // signals every kStopSignalPollMs when it watches them. The thread
    // waits boosted ahead of the machine's ordinary work and keeps the
    // boost while it handles the message it woke for: a timer that falls
    // due on a busy machine is served when it falls due.
    void Idle(std::int64_t until_ms = -1);

    // Virtual clock: dispatches everything that falls due within `ms`,
    // jumping time to each next timer, and ends at the end of the span, or
    // early when the quit request arrives.
    void RunFor(std::int64_t ms);
    // Dispatches what is queued or due now, without moving the clock:
    // timers that fall due while it dispatches wait for the loop, so it
    // ends even when every tick outlasts its period.
    void RunUntilIdle();
    // Lets the program run until `deadline_ms` by the clock, the quit
    // request, or `done`. On the virtual clock `done` is asked after each
    // `step_ms` of time; on the real one between messages.
    void RunUntil(std::int64_t deadline_ms, const std::function<bool()>& done, std::int64_t step_ms);

    enum class Spin {
        Done,     // the predicate came true
        GaveUp,   // the clock passed the moment to give up
        Stalled,  // nothing left that could make it come true
    };
    // Virtual clock: dispatches what falls due, one moment at a time, until
    // `done` is true after a moment's messages. What fell due while a
    // handler held the thread goes before time jumps to the next timer.
    Spin SpinUntil(const std::function<bool()>& done, std::int64_t give_up_ms);

    bool QuitReceived() const;

private:
    // Posted messages, input, the quit request and WM_PAINT.
    bool TakeWaiting(MSG& msg);
    // Takes and dispatches one message; a WM_QUIT is only taken.
    bool PumpOne(std::int64_t timers_due_by = INT64_MAX);

    Clock& clock_;
    MessageQueue& queue_;
    WindowTable& windows_;
    TimerTable& timers_;
    Input& input_;
    LastError& last_error_;
    HostWait host_wait_;
    std::function<void(int signal)> on_stop_signal_;
    // The thread woke from an idle wait and has not yet taken the message
    // it woke for.
    bool woke_boosted_ = false;
};

}  // namespace win
