#pragma once
// The session's clock: the host's steady clock, or a virtual one that moves
// only when the loop is idle or a blocking call waits.

#include <cstdint>

namespace win {

enum class ClockKind {
    Virtual,  // time moves only when the loop is idle or a blocking call waits
    Real,     // the host's steady clock
};

class Clock {
public:
    explicit Clock(ClockKind kind);
    ClockKind Kind() const { return kind_; }
    std::int64_t NowMs() const { return NowMicros() / 1000; }
    std::int64_t NowMicros() const;
    // A blocking wait: the virtual clock jumps, the real one sleeps.
    void Wait(std::int64_t ms);
    // Virtual clock only: move forward to `ms` (never backwards).
    void AdvanceTo(std::int64_t ms);

    // Blocking calls that follow one another (Beep, Sleep, Beep) keep their
    // rhythm: a call made within kPaceSlackMs of the moment the one before
    // it was due to end, or of the moment the timer whose handler makes it
    // fell due, is timed from that moment, so a thread that wakes up late
    // on a busy machine does not carry its lateness into the call. The
    // virtual clock is never late: there a call starts now.
    // When a blocking call made at `now_micros` (NowMicros) starts.
    std::int64_t PacedStart(std::int64_t now_micros) const;
    // Holds the thread until `ms` after `start_micros` (from PacedStart),
    // the moment a following call may be timed from.
    void PacedWait(std::int64_t start_micros, std::int64_t ms);
    // A call made soon after `due_micros` is timed from there, as if a
    // blocking call had ended then: a timer's handler that runs late beeps
    // from the moment its timer fell due.
    void FollowOnFrom(std::int64_t due_micros);
    // The rule itself: when a call made at `now` starts, the one before it
    // having been due to end at `paced_end` (both in microseconds).
    static std::int64_t FollowOn(std::int64_t now, std::int64_t paced_end);

    // As late as a thread was seen to wake on two cores running four
    // times the work they can (36 ms), with room to spare.
    static constexpr std::int64_t kPaceSlackMs = 100;

private:
    ClockKind kind_;
    std::int64_t virtual_micros_ = 0;
    std::int64_t real_origin_micros_ = 0;
    std::int64_t paced_end_micros_ = -kPaceSlackMs * 1000 - 1;
};

}  // namespace win
