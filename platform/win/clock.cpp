/*
 * Gives time either from the steady clock, counted from construction, or from a counter that moves
 * only through Wait, AdvanceTo and PacedWait. A paced blocking call first asks PacedStart when it
 * begins, then calls PacedWait, which records the end that the next PacedStart may snap back to.
 * FollowOnFrom raises that recorded end to a timer's due time.
 */
#include "platform/win/clock.h"

#include "platform/host/realtime_thread.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace win {
namespace {

std::int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Clock::Clock(ClockKind kind) : kind_(kind), real_origin_micros_(SteadyMicros()) {}

std::int64_t Clock::NowMicros() const {
    return kind_ == ClockKind::Virtual ? virtual_micros_ : SteadyMicros() - real_origin_micros_;
}

void Clock::Wait(std::int64_t ms) {
    // Zero and negative waits return at once and leave both clocks untouched.
    if (ms <= 0) return;
    if (kind_ == ClockKind::Virtual)
        virtual_micros_ += ms * 1000;
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Clock::AdvanceTo(std::int64_t ms) {
    if (kind_ == ClockKind::Virtual) virtual_micros_ = std::max(virtual_micros_, ms * 1000);
}

std::int64_t Clock::FollowOn(std::int64_t now, std::int64_t paced_end) {
    // With the 100 ms slack and paced_end 1,000,000: now 1,050,000 gives 1,000,000, while now
    // 1,200,000 (too late) and now 900,000 (before the end) both give now.
    return now >= paced_end && now - paced_end <= kPaceSlackMs * 1000 ? paced_end : now;
}

std::int64_t Clock::PacedStart(std::int64_t now_micros) const {
    return kind_ == ClockKind::Virtual ? now_micros : FollowOn(now_micros, paced_end_micros_);
}

void Clock::FollowOnFrom(std::int64_t due_micros) { paced_end_micros_ = std::max(paced_end_micros_, due_micros); }

void Clock::PacedWait(std::int64_t start_micros, std::int64_t ms) {
    // A negative length counts as zero, so the call ends where it starts.
    const std::int64_t end = start_micros + std::max<std::int64_t>(ms, 0) * 1000;
    if (kind_ == ClockKind::Virtual) {
        virtual_micros_ = std::max(virtual_micros_, end);
        return;
    }
    // Until the thread goes back to its messages it is woken ahead of the
    // machine's ordinary work, so the calls that follow keep their rhythm.
    host::boost_thread();
    // Only what is left after a late start is slept. The end recorded is the planned one, not the
    // wake time, so oversleeping is not carried into the next call.
    const std::int64_t left = end - NowMicros();
    if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(left));
    paced_end_micros_ = end;
}

}  // namespace win
