#include "platform/win/system.h"

#include "platform/host/realtime_thread.h"
#include "platform/host/stop_signals.h"
#include "platform/win/winuser.h"

#include <stdexcept>

namespace win {
namespace {

System* g_current = nullptr;

}  // namespace

System::System(SystemOptions options)
    : options_(options), previous_(g_current), clock_(options.clock), timers_(options.timer_limit) {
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
    const auto stamp = [&](MSG& m) { m.time = static_cast<DWORD>(clock_.NowMs()); };
    while (queue_.TakePosted(msg)) {
        // Messages to windows that are gone are lost.
        if (msg.hwnd == nullptr || windows_.Find(msg.hwnd) != nullptr) return true;
    }
    if (input_.TakeMessage(msg, static_cast<DWORD>(clock_.NowMs()))) return true;
    if (queue_.TakeQuit(msg)) {
        stamp(msg);
        return true;
    }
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
    timers_.Update(clock_.NowMs());
    Timer t;
    if (timers_.TakePending(t, timers_due_by)) {
        msg = MSG{};
        msg.hwnd = t.hwnd;
        msg.message = WM_TIMER;
        msg.wParam = t.id;
        msg.lParam = reinterpret_cast<LPARAM>(t.proc);
        msg.time = static_cast<DWORD>(clock_.NowMs());
        clock_.FollowOnFrom(t.fell_due_ms * 1000);
        return true;
    }
    return false;
}

bool System::DispatchOne(std::int64_t timers_due_by) {
    MSG msg;
    if (!TakeMessage(msg, timers_due_by)) return false;
    if (msg.message == WM_QUIT) {
        queue_.QuitReceived(static_cast<int>(msg.wParam));
        return true;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void System::RunFor(std::int64_t ms) {
    if (clock_.Kind() != ClockKind::Virtual) throw std::logic_error("RunFor drives the virtual clock only");
    const std::int64_t deadline = clock_.NowMs() + ms;
    while (!QuitReceived() && clock_.NowMs() <= deadline) {
        if (DispatchOne()) continue;
        const std::int64_t next = timers_.NextDue();
        if (next < 0 || next > deadline) break;
        clock_.AdvanceTo(next);
    }
    clock_.AdvanceTo(deadline);
}

void System::RunUntilIdle() {
    const std::int64_t now = clock_.NowMs();
    while (!QuitReceived() && DispatchOne(now)) {
    }
}

}  // namespace win
