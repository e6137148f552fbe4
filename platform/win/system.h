#pragma once
// One emulated Windows session: its clock, windows, message queue, timers,
// clipboard and GDI objects. There is one current System; the program's
// Windows calls act on it. Each test makes a fresh one.

#include "platform/win/capture_drivers.h"
#include "platform/win/files.h"
#include "platform/win/gdi.h"
#include "platform/win/icons.h"
#include "platform/win/input.h"
#include "platform/win/loader.h"
#include "platform/win/registry.h"
#include "platform/win/sound.h"
#include "platform/win/types.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace win {

enum class ClockKind {
    Virtual,  // time moves only when the loop is idle or a blocking call waits
    Real,     // the host's steady clock
};

struct SystemOptions {
    ClockKind clock = ClockKind::Virtual;
    // Timers the session can hand out at once; tests lower it to make
    // SetTimer fail.
    std::size_t timer_limit = 10000;
    int screen_width = 1024;
    int screen_height = 768;
    // Screen density in dots per inch; the desktop's layout unit is 96.
    int dpi = 96;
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

struct Window {
    HWND handle = nullptr;
    WNDPROC proc = nullptr;
    std::string class_name;
    std::string text;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = nullptr;  // children only
    HWND owner = nullptr;   // top-level windows only
    RECT rect;              // in the parent's client area, or on the screen
    bool visible = false;
    bool enabled = true;
    bool needs_paint = false;
    // Top-level windows: the part of the client area that needs repainting
    // (a few rectangles, see AddInvalidRect), the client area's picture as
    // last painted, and what changed in it since the host last looked.
    std::vector<RECT> invalid;
    Dib surface;
    std::vector<RECT> presented;
    // Maximised top-level windows fill the screen; this is where they go
    // back to.
    bool maximized = false;
    RECT restore_rect;
    // The icon the title bar shows (32 bits, the fourth byte alpha).
    Dib small_icon;
    LONG_PTR user_data = 0;
    int show_state = SW_HIDE;
};

class WindowTable {
public:
    BOOL RegisterClass(const std::string& name, WNDPROC proc);
    WNDPROC ClassProc(const std::string& name) const;

    HWND Add(Window window);
    Window* Find(HWND handle);
    const Window* Find(HWND handle) const;
    void Remove(HWND handle);
    // Every live window in creation order.
    std::vector<HWND> All() const;
    std::vector<HWND> Children(HWND parent) const;
    std::vector<HWND> Owned(HWND owner) const;

private:
    std::map<std::string, WNDPROC> classes_;
    std::unordered_map<HWND, Window> windows_;
    std::vector<HWND> order_;
    std::uintptr_t next_handle_ = 0x10010;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    std::int64_t due_ms = 0;
    bool pending = false;  // one WM_TIMER waiting to be taken, never more
    std::int64_t fell_due_ms = 0;  // when the pending message fell due
    TIMERPROC proc = nullptr;
};

class TimerTable {
public:
    // 0 when the limit is reached. Re-setting a live timer restarts it.
    UINT_PTR Set(HWND hwnd, UINT_PTR id, UINT period, TIMERPROC proc, std::int64_t now_ms, std::size_t limit);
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
};

class Clipboard {
public:
    // The program's side, through the Windows calls.
    bool Open(HWND owner);
    bool Close();
    bool IsOpenBy(HWND owner) const { return open_ && opener_ == owner; }
    bool IsOpen() const { return open_; }
    void Empty();
    void SetBitmap(HBITMAP bitmap);  // takes ownership
    HBITMAP Bitmap() const { return bitmap_; }
    bool HasText() const { return has_text_; }
    const std::string& Text() const { return text_; }

    // Another program on the desktop: holding the clipboard open, or
    // copying text or a picture onto it.
    void HoldOpenByOtherProgram(bool held);
    void PutTextFromOtherProgram(const std::string& text);
    void PutBitmapFromOtherProgram(Dib dib);

private:
    bool open_ = false;
    HWND opener_ = nullptr;
    bool held_by_other_ = false;
    HBITMAP bitmap_ = nullptr;
    bool has_text_ = false;
    std::string text_;
};

class GdiTable {
public:
    HBITMAP Add(Dib dib);
    // A bitmap on pixels that stay shared with their maker, who writes to
    // them again only once no bitmap holds them.
    HBITMAP Add(std::shared_ptr<const Dib> dib);
    const Dib* Find(HBITMAP handle) const;
    bool Remove(HBITMAP handle);
    std::size_t Count() const { return bitmaps_.size(); }

private:
    std::unordered_map<HBITMAP, std::shared_ptr<const Dib>> bitmaps_;
    std::uintptr_t next_handle_ = 0x50000;
};

class System {
public:
    explicit System(SystemOptions options = {});
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    static System& Current();
    static bool HasCurrent();

    const SystemOptions& Options() const { return options_; }
    void SetTimerLimit(std::size_t limit) { options_.timer_limit = limit; }

    // Drives the loop on the virtual clock for `ms`: dispatches everything
    // that is due, jumping time to each next timer, and stops at the end of
    // the span. Returns early when the quit request arrives.
    void RunFor(std::int64_t ms);
    // Dispatches what is queued or due now, without moving the clock:
    // timers that fall due while it dispatches wait for the loop, so it
    // ends even when every tick outlasts its period.
    void RunUntilIdle();
    bool QuitReceived() const { return quit_received_; }
    int QuitCode() const { return quit_code_; }

    // The host's wait, given by the host: wait at most `timeout_ms` (-1
    // forever) for input, posting what arrives. Asked with 0 before every
    // timer message, so that input never waits behind a tick that is due.
    std::function<void(std::int64_t timeout_ms)> wait_for_input;
    // Given a stop signal that came (see StopSignals); looked at each time
    // a message is taken.
    std::function<void(int signal)> on_stop_signal;

    Clock clock;
    WindowTable windows;
    TimerTable timers;
    Clipboard clipboard;
    GdiTable gdi;
    IconTable icons;
    ModuleTable modules;
    CaptureDrivers capture_drivers;
    Speaker speaker;
    Registry registry;
    FileSystem files;
    Input input;

    // The message queue of the one user-interface thread.
    std::deque<MSG> queue;
    bool quit_posted = false;
    int quit_posted_code = 0;
    DWORD last_error = 0;

    // Takes the next message in Windows order: posted messages, input,
    // the quit request, WM_PAINT for windows that need it, then what the
    // host has brought in meanwhile, WM_TIMER last (only for timers that
    // fell due by `timers_due_by`).
    bool TakeMessage(MSG& msg, std::int64_t timers_due_by = INT64_MAX);

private:
    // Posted messages, input, the quit request and WM_PAINT.
    bool TakeWaiting(MSG& msg);
    bool DispatchOne(std::int64_t timers_due_by = INT64_MAX);

    SystemOptions options_;
    System* previous_ = nullptr;
    bool quit_received_ = false;
    int quit_code_ = 0;
};

}  // namespace win
