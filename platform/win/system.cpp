#include "platform/win/system.h"

#include "platform/host/realtime_thread.h"
#include "platform/host/stop_signals.h"
#include "platform/win/winuser.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace win {
namespace {

System* g_current = nullptr;

std::int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- Clock

Clock::Clock(ClockKind kind) : kind_(kind), real_origin_micros_(SteadyMicros()) {}

std::int64_t Clock::NowMicros() const {
    return kind_ == ClockKind::Virtual ? virtual_micros_ : SteadyMicros() - real_origin_micros_;
}

void Clock::Wait(std::int64_t ms) {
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
    return now >= paced_end && now - paced_end <= kPaceSlackMs * 1000 ? paced_end : now;
}

std::int64_t Clock::PacedStart(std::int64_t now_micros) const {
    return kind_ == ClockKind::Virtual ? now_micros : FollowOn(now_micros, paced_end_micros_);
}

void Clock::FollowOnFrom(std::int64_t due_micros) { paced_end_micros_ = std::max(paced_end_micros_, due_micros); }

void Clock::PacedWait(std::int64_t start_micros, std::int64_t ms) {
    const std::int64_t end = start_micros + std::max<std::int64_t>(ms, 0) * 1000;
    if (kind_ == ClockKind::Virtual) {
        virtual_micros_ = std::max(virtual_micros_, end);
        return;
    }
    // Until the thread goes back to its messages it is woken ahead of the
    // machine's ordinary work, so the calls that follow keep their rhythm.
    host::boost_thread();
    const std::int64_t left = end - NowMicros();
    if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(left));
    paced_end_micros_ = end;
}

// ---- Windows

BOOL WindowTable::RegisterClass(const std::string& name, WNDPROC proc) {
    if (name.empty() || proc == nullptr) return FALSE;
    classes_[name] = proc;
    return TRUE;
}

WNDPROC WindowTable::ClassProc(const std::string& name) const {
    const auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second;
}

HWND WindowTable::Add(Window window) {
    const HWND handle = reinterpret_cast<HWND>(next_handle_);
    next_handle_ += 4;
    window.handle = handle;
    windows_.emplace(handle, std::move(window));
    order_.push_back(handle);
    return handle;
}

Window* WindowTable::Find(HWND handle) {
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : &it->second;
}

const Window* WindowTable::Find(HWND handle) const {
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : &it->second;
}

void WindowTable::Remove(HWND handle) {
    windows_.erase(handle);
    order_.erase(std::remove(order_.begin(), order_.end(), handle), order_.end());
}

std::vector<HWND> WindowTable::All() const { return order_; }

std::vector<HWND> WindowTable::Children(HWND parent) const {
    std::vector<HWND> out;
    for (HWND h : order_)
        if (windows_.at(h).parent == parent) out.push_back(h);
    return out;
}

std::vector<HWND> WindowTable::Owned(HWND owner) const {
    std::vector<HWND> out;
    for (HWND h : order_)
        if (windows_.at(h).owner == owner) out.push_back(h);
    return out;
}

// ---- Timers

UINT_PTR TimerTable::Set(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc, std::int64_t now_ms,
                         std::size_t limit) {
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
    if (timers_.size() >= limit) return 0;
    Timer t;
    t.hwnd = hwnd;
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

// ---- Clipboard

bool Clipboard::Open(HWND owner) {
    if (held_by_other_) return false;
    if (open_) return opener_ == owner;
    open_ = true;
    opener_ = owner;
    return true;
}

bool Clipboard::Close() {
    if (!open_) return false;
    open_ = false;
    opener_ = nullptr;
    return true;
}

void Clipboard::Empty() {
    if (bitmap_ != nullptr) System::Current().gdi.Remove(bitmap_);
    bitmap_ = nullptr;
    has_text_ = false;
    text_.clear();
}

void Clipboard::SetBitmap(HBITMAP bitmap) {
    if (bitmap_ != nullptr && bitmap_ != bitmap) System::Current().gdi.Remove(bitmap_);
    bitmap_ = bitmap;
}

void Clipboard::HoldOpenByOtherProgram(bool held) { held_by_other_ = held; }

void Clipboard::PutTextFromOtherProgram(const std::string& text) {
    Empty();
    has_text_ = true;
    text_ = text;
}

void Clipboard::PutBitmapFromOtherProgram(Dib dib) {
    Empty();
    bitmap_ = System::Current().gdi.Add(std::move(dib));
}

// ---- GDI objects

HBITMAP GdiTable::Add(Dib dib) { return Add(std::make_shared<const Dib>(std::move(dib))); }

HBITMAP GdiTable::Add(std::shared_ptr<const Dib> dib) {
    const HBITMAP handle = reinterpret_cast<HBITMAP>(next_handle_);
    next_handle_ += 4;
    bitmaps_.emplace(handle, std::move(dib));
    return handle;
}

const Dib* GdiTable::Find(HBITMAP handle) const {
    const auto it = bitmaps_.find(handle);
    return it == bitmaps_.end() ? nullptr : it->second.get();
}

bool GdiTable::Remove(HBITMAP handle) { return bitmaps_.erase(handle) > 0; }

// ---- System

System::System(SystemOptions options) : clock(options.clock), options_(options), previous_(g_current) {
    g_current = this;
}

System::~System() { g_current = previous_; }

System& System::Current() {
    if (g_current == nullptr) throw std::logic_error("no emulated Windows session is running");
    return *g_current;
}

bool System::HasCurrent() { return g_current != nullptr; }

bool System::TakeWaiting(MSG& msg) {
    if (on_stop_signal)
        if (const int signal = host::take_stop_signal(); signal != 0) on_stop_signal(signal);
    const auto stamp = [&](MSG& m) { m.time = static_cast<DWORD>(clock.NowMs()); };
    while (!queue.empty()) {
        msg = queue.front();
        queue.pop_front();
        // Messages to windows that are gone are lost.
        if (msg.hwnd == nullptr || windows.Find(msg.hwnd) != nullptr) return true;
    }
    if (input.TakeMessage(msg, static_cast<DWORD>(clock.NowMs()))) return true;
    if (quit_posted) {
        quit_posted = false;
        msg = MSG{};
        msg.message = WM_QUIT;
        msg.wParam = static_cast<WPARAM>(quit_posted_code);
        stamp(msg);
        // Whichever loop takes it, the session has received it.
        quit_received_ = true;
        quit_code_ = quit_posted_code;
        return true;
    }
    for (HWND h : windows.All()) {
        Window* w = windows.Find(h);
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

bool System::TakeMessage(MSG& msg, std::int64_t timers_due_by) {
    host::drop_thread_boost();
    if (TakeWaiting(msg)) return true;
    // A tick that outlasts its period leaves the next one due at once: the
    // host is asked for what came in before it, or a click on "Stop" would
    // wait behind ticks for ever.
    if (wait_for_input) {
        wait_for_input(0);
        if (TakeWaiting(msg)) return true;
    }
    timers.Update(clock.NowMs());
    Timer t;
    if (timers.TakePending(t, timers_due_by)) {
        msg = MSG{};
        msg.hwnd = t.hwnd;
        msg.message = WM_TIMER;
        msg.wParam = t.id;
        msg.lParam = reinterpret_cast<LPARAM>(t.proc);
        msg.time = static_cast<DWORD>(clock.NowMs());
        clock.FollowOnFrom(t.fell_due_ms * 1000);
        return true;
    }
    return false;
}

bool System::DispatchOne(std::int64_t timers_due_by) {
    MSG msg;
    if (!TakeMessage(msg, timers_due_by)) return false;
    if (msg.message == WM_QUIT) {
        quit_received_ = true;
        quit_code_ = static_cast<int>(msg.wParam);
        return true;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void System::RunFor(std::int64_t ms) {
    if (clock.Kind() != ClockKind::Virtual) throw std::logic_error("RunFor drives the virtual clock only");
    const std::int64_t deadline = clock.NowMs() + ms;
    while (!quit_received_ && clock.NowMs() <= deadline) {
        if (DispatchOne()) continue;
        const std::int64_t next = timers.NextDue();
        if (next < 0 || next > deadline) break;
        clock.AdvanceTo(next);
    }
    clock.AdvanceTo(deadline);
}

void System::RunUntilIdle() {
    const std::int64_t now = clock.NowMs();
    while (!quit_received_ && DispatchOne(now)) {
    }
}

}  // namespace win
