#pragma once
// The session's timers: when each falls due, and the one WM_TIMER each may
// have waiting.

#include "platform/win/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace win {

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    std::int64_t due_ms = 0;
    bool pending = false;          // one WM_TIMER waiting to be taken, never more
    std::int64_t fell_due_ms = 0;  // when the pending message fell due
    TIMERPROC proc = nullptr;
};

class TimerTable {
public:
    // Timers the session can hand out at once; tests lower it to make
    // SetTimer fail.
    static constexpr std::size_t kDefaultLimit = 10000;

    explicit TimerTable(std::size_t limit = kDefaultLimit) : limit_(limit) {}
    void SetLimit(std::size_t limit) { limit_ = limit; }

    // 0 when the limit is reached. Re-setting a live timer restarts it.
    UINT_PTR Set(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc, std::int64_t now_ms);
    bool Kill(HWND hwnd, UINT_PTR id);
    void KillAllOf(HWND hwnd);
    // Marks the timers that fell due by `now_ms`. Periods missed while the
    // thread was busy collapse into the one pending message.
    void Update(std::int64_t now_ms);
    // Takes the pending timer that fell due first, so that no timer starves
    // another; false when none is pending. Timers that fell due after
    // `fell_due_by` stay pending.
    bool TakePending(Timer& out, std::int64_t fell_due_by = INT64_MAX);
    // The earliest moment a timer falls due; -1 when no timer runs.
    std::int64_t NextDue() const;
    std::size_t Count() const { return timers_.size(); }

private:
    std::vector<Timer> timers_;
    UINT_PTR next_free_id_ = 1;
    std::size_t limit_;
};

}  // namespace win
