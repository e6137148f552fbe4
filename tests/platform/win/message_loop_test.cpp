#include "platform/win/gdi.h"
#include "platform/win/machine.h"
#include "platform/win/clock.h"
#include "platform/win/keyboard.h"
#include "platform/win/clock.h"
#include "platform/win/gdi_table.h"
#include "platform/win/input.h"
#include "platform/win/message_pump.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer_table.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records what the window receives; a WM_TIMER handler may hold the thread.
struct Recorder {
    // The session's clock, which the window reads and holds.
    win::Clock* clock = nullptr;
    std::vector<std::string> events;
    std::int64_t timer_work_ms = 0;
    int ticks = 0;
    // A loop that never lets go still ends the test: the timer stops here.
    int tick_limit = 50;
};
Recorder* g_recorder = nullptr;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    win::Clock& clock = *g_recorder->clock;
    if (msg == WM_TIMER) {
        g_recorder->events.push_back("timer" + std::to_string(wparam) + "@" + std::to_string(clock.NowMs()));
        if (++g_recorder->ticks >= g_recorder->tick_limit) KillTimer(hwnd, wparam);
        clock.Wait(g_recorder->timer_work_ms);
        return 0;
    }
    if (msg == WM_KEYDOWN) {
        g_recorder->events.push_back("key@" + std::to_string(clock.NowMs()));
        return 0;
    }
    if (msg == WM_USER) {
        g_recorder->events.push_back("user@" + std::to_string(clock.NowMs()));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

win::SystemOptions OnClock(win::ClockKind clock) {
    win::SystemOptions options;
    options.clock = clock;
    return options;
}

// The host's side of the loop: events that reach it at given moments are
// handed over the first time the loop asks after that moment.
struct FakeHost {
    std::vector<std::pair<std::int64_t, std::function<void()>>> arrivals;
    std::vector<std::int64_t> waits;  // the timeouts it was asked to wait

    void Install(win::Machine& machine) {
        machine.Pump().SetHostWait([this, &machine](std::int64_t timeout_ms) {
            win::Clock& clock = machine.SystemClock();
            waits.push_back(timeout_ms);
            for (auto it = arrivals.begin(); it != arrivals.end();) {
                if (it->first > clock.NowMs()) {
                    ++it;
                    continue;
                }
                const auto arrive = std::move(it->second);
                it = arrivals.erase(it);
                arrive();
            }
            if (clock.Kind() == win::ClockKind::Real && timeout_ms != 0) clock.Wait(timeout_ms < 0 ? 1 : timeout_ms);
        });
    }
};

class MessageLoop : public ::testing::Test {
protected:
    explicit MessageLoop(win::ClockKind clock = win::ClockKind::Virtual) : machine(OnClock(clock)) {
        recorder.clock = &machine.SystemClock();
        g_recorder = &recorder;
        WNDCLASSA wc;
        wc.lpfnWndProc = &RecordingProc;
        wc.lpszClassName = "Recorder";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    ~MessageLoop() override { g_recorder = nullptr; }

    win::Machine machine;
    Recorder recorder;
    HWND hwnd = nullptr;
};

TEST_F(MessageLoop, TimerFiresOneFullPeriodAfterItIsSetAndEveryPeriodAfter) {
    machine.RunFor(100);  // time passes before the timer exists
    ASSERT_NE(SetTimer(hwnd, 1, 41, nullptr), 0u);
    machine.RunFor(130);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"timer1@141", "timer1@182", "timer1@223"}));
}

TEST_F(MessageLoop, ResettingATimerStartsAFreshPeriod) {
    SetTimer(hwnd, 1, 41, nullptr);
    machine.RunFor(30);
    SetTimer(hwnd, 1, 41, nullptr);
    machine.RunFor(50);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"timer1@71"}));
}

TEST_F(MessageLoop, PostedMessagesComeBeforeADueTimer) {
    SetTimer(hwnd, 1, 41, nullptr);
    machine.RunFor(40);
    machine.SystemClock().Wait(5);  // the timer is now overdue
    PostMessageA(hwnd, WM_USER, 0, 0);
    machine.RunFor(0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"user@45", "timer1@45"}));
}

TEST_F(MessageLoop, LongHandlerGetsOneTickWhenIdleAndMissedPeriodsAreDropped) {
    SetTimer(hwnd, 1, 41, nullptr);
    recorder.timer_work_ms = 100;  // each tick holds the thread past two periods
    machine.RunFor(300);
    // 41 runs to 141; the tick due meanwhile comes at once, with no burst.
    ASSERT_GE(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0], "timer1@41");
    EXPECT_EQ(recorder.events[1], "timer1@141");
    EXPECT_EQ(recorder.events[2], "timer1@241");
}

TEST_F(MessageLoop, HostEventsThatCameDuringASlowTickAreServedBeforeTheNextTick) {
    ShowWindow(hwnd, SW_SHOWNORMAL);  // the keyboard goes to it
    FakeHost host;
    host.arrivals.emplace_back(60, [&] {
        keybd_event('A', 0, 0, 0);
        keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
    });
    host.arrivals.emplace_back(170, [&] { PostMessageA(hwnd, WM_USER, 0, 0); });
    host.Install(machine);
    SetTimer(hwnd, 1, 41, nullptr);
    recorder.timer_work_ms = 100;  // a tick is always due when one ends
    machine.RunFor(300);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"timer1@41", "key@141", "timer1@141", "user@241", "timer1@241"}));
}

TEST_F(MessageLoop, RunUntilIdleServesWhatWaitsWhenCalledNotTheTicksThatFallDueMeanwhile) {
    SetTimer(hwnd, 1, 41, nullptr);
    recorder.timer_work_ms = 100;
    machine.RunFor(41);  // the tick at 41 holds the thread to 141: the next one is overdue
    PostMessageA(hwnd, WM_USER, 0, 0);
    machine.RunUntilIdle();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"timer1@41", "user@141", "timer1@141"}));
    // The tick that fell due while it ran is still there for the loop.
    machine.RunFor(0);
    EXPECT_EQ(recorder.events.back(), "timer1@241");
}

class RealClockLoop : public MessageLoop {
protected:
    RealClockLoop() : MessageLoop(win::ClockKind::Real) {}
};

TEST_F(RealClockLoop, AKeyWaitsOnlyForTheRunningTickWhenTicksOutlastThePeriod) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    machine.RunUntilIdle();
    recorder.timer_work_ms = 60;  // longer than the period, whatever the load
    recorder.tick_limit = 30;
    FakeHost host;
    host.Install(machine);
    SetTimer(hwnd, 1, 41, nullptr);
    int key_after_ticks = -1;
    MSG msg;
    while (key_after_ticks < 0 && recorder.ticks < recorder.tick_limit && GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_TIMER && recorder.ticks == 1) {
            // The key reaches the host half way through the second tick.
            host.arrivals.emplace_back(machine.NowMs() + 30, [&] {
                keybd_event('A', 0, 0, 0);
                keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
            });
        }
        DispatchMessageA(&msg);
        if (!recorder.events.empty() && recorder.events.back().starts_with("key@")) key_after_ticks = recorder.ticks;
    }
    EXPECT_EQ(key_after_ticks, 2) << "ticks run before the key was served";
}

TEST_F(MessageLoop, OverdueTimersAreServedInTheOrderTheyFellDue) {
    // Timer 1 runs at 41 and holds the thread to 141. Meanwhile timer 2 falls
    // due at 45 and timer 1 again at 82: timer 2 waited longest and goes
    // first, although timer 1's next period (164) ends before timer 2's (180).
    SetTimer(hwnd, 1, 41, nullptr);
    SetTimer(hwnd, 2, 45, nullptr);
    recorder.timer_work_ms = 100;
    machine.RunFor(141);
    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0], "timer1@41");
    EXPECT_EQ(recorder.events[1], "timer2@141");
}

TEST_F(MessageLoop, KilledTimerDeliversNothingEvenWhenDue) {
    SetTimer(hwnd, 1, 41, nullptr);
    machine.RunFor(40);
    machine.SystemClock().Wait(10);
    KillTimer(hwnd, 1);
    machine.RunFor(100);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(MessageLoop, SetTimerFailsAtTheSessionLimit) {
    machine.LimitTimers(1);
    EXPECT_NE(SetTimer(hwnd, 1, 41, nullptr), 0u);
    EXPECT_EQ(SetTimer(hwnd, 2, 41, nullptr), 0u);
    EXPECT_NE(SetTimer(hwnd, 1, 50, nullptr), 0u) << "re-setting a live timer needs no new one";
}

TEST_F(MessageLoop, MessagesToDestroyedWindowsAreLost) {
    PostMessageA(hwnd, WM_USER, 0, 0);
    SetTimer(hwnd, 1, 41, nullptr);
    DestroyWindow(hwnd);
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 0);
    machine.RunFor(100);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(machine.TimerCount(), 0u);
}

TEST_F(MessageLoop, QuitEndsTheRunAfterQueuedMessages) {
    PostMessageA(hwnd, WM_USER, 0, 0);
    PostQuitMessage(3);
    SetTimer(hwnd, 1, 10, nullptr);
    machine.RunFor(100);
    EXPECT_TRUE(machine.QuitReceived());
    EXPECT_EQ(machine.QuitCode(), 3);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"user@0"}));
}

TEST(Clipboard, HeldOpenByAnotherProgramCannotBeOpened) {
    win::Machine machine;
    machine.AnotherProgram().HoldClipboardOpen(true);
    EXPECT_FALSE(OpenClipboard(nullptr));
    machine.AnotherProgram().HoldClipboardOpen(false);
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
}

TEST(Clipboard, SettingABitmapReplacesTextAndFreesTheOldBitmap) {
    win::Machine machine;
    machine.AnotherProgram().CopyToClipboard(win::Dib::Make(4, 3, 24));
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(machine.Monitor().GdiObjects(), 0u);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    EmptyClipboard();
    const HBITMAP bitmap = win::emulation::CreateDibBitmap(win::Dib::Make(2, 2, 24));
    EXPECT_EQ(SetClipboardData(CF_BITMAP, reinterpret_cast<HANDLE>(bitmap)), reinterpret_cast<HANDLE>(bitmap));
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

}  // namespace
