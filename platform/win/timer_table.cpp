/*
 * Keeps the session's timers in a vector searched by window and id. Set adds or restarts a timer,
 * Update moves each due timer's next due time on and marks it pending, TakePending hands out one
 * pending timer at a time, earliest first, and NextDue tells how long the caller may wait.
 */
#include "platform/win/timer_table.h"

#include <algorithm>

namespace win {

UINT_PTR TimerTable::Set(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc, std::int64_t now_ms) {
    // A period below 10 ms becomes 10, so Update never divides by zero.
    period = std::max(period, USER_TIMER_MINIMUM);
    if (hwnd != nullptr) {
        for (Timer& t : timers_) {
            if (t.hwnd == hwnd && t.id == id) {
                t.period = period;
                t.proc = proc;
                t.due_ms = now_ms + period;
                t.pending = false;
                return id;
            }
        }
    }
    if (timers_.size() >= limit_) return 0;
    Timer t;
    t.hwnd = hwnd;
    // Timers without a window take the next number of a counter and ignore the id passed in.
    t.id = hwnd != nullptr ? id : next_free_id_++;
    t.period = period;
    t.proc = proc;
    t.due_ms = now_ms + period;
    timers_.push_back(t);
    return hwnd != nullptr ? (id == 0 ? 1 : id) : t.id;
}

bool TimerTable::Kill(HWND hwnd, UINT_PTR id) {
    const auto it =
        std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    return true;
}

void TimerTable::KillAllOf(HWND hwnd) {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                  timers_.end());
}

void TimerTable::Update(std::int64_t now_ms) {
    for (Timer& t : timers_) {
        if (now_ms < t.due_ms) continue;
        if (!t.pending) t.fell_due_ms = t.due_ms;
        t.pending = true;
        // With due 100, period 10 and now 135, missed is 3 and due becomes 140; fell_due_ms keeps
        // 100 until the message is taken.
        const std::int64_t missed = (now_ms - t.due_ms) / t.period;
        t.due_ms += (missed + 1) * t.period;
    }
}

bool TimerTable::TakePending(Timer& out, std::int64_t fell_due_by) {
    Timer* first = nullptr;
    for (Timer& t : timers_)
        if (t.pending && t.fell_due_ms <= fell_due_by && (first == nullptr || t.fell_due_ms < first->fell_due_ms))
            first = &t;
    if (first == nullptr) return false;
    first->pending = false;
    out = *first;
    return true;
}

std::int64_t TimerTable::NextDue() const {
    std::int64_t next = -1;
    for (const Timer& t : timers_)
        if (next < 0 || t.due_ms < next) next = t.due_ms;
    return next;
}

}  // namespace win
