#include "platform/win/system.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the window receives; a WM_TIMER handler may hold the thread.
struct Recorder {
    std::vector<std::string> events;
    std::int64_t timer_work_ms = 0;
};
Recorder* g_recorder = nullptr;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    win::System& sys = win::System::Current();
    if (msg == WM_TIMER) {
        g_recorder->events.push_back("timer" + std::to_string(wparam) + "@" + std::to_string(sys.clock.NowMs()));
        sys.clock.Wait(g_recorder->timer_work_ms);
        return 0;
    }
    if (msg == WM_USER) {
        g_recorder->events.push_back("user@" + std::to_string(sys.clock.NowMs()));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class MessageLoop : public ::testing::Test {
protected:
    MessageLoop() {
        g_recorder = &recorder;
        WNDCLASSA wc;
        wc.lpfnWndProc = &RecordingProc;
        wc.lpszClassName = "Recorder";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    ~MessageLoop() override { g_recorder = nullptr; }

    win::System sys;
    Recorder recorder;
    HWND hwnd = nullptr;
};

TEST_F(MessageLoop, TimerFiresOneFullPeriodAfterItIsSetAndEveryPeriodAfter) {
    sys.RunFor(100);  // time passes before the timer exists
    ASSERT_NE(SetTimer(hwnd, 1, 41, nullptr), 0u);
    sys.RunFor(130);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"timer1@141", "timer1@182", "timer1@223"}));
}

TEST_F(MessageLoop, ResettingATimerStartsAFreshPeriod) {
    SetTimer(hwnd, 1, 41, nullptr);
    sys.RunFor(30);
    SetTimer(hwnd, 1, 41, nullptr);
    sys.RunFor(50);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"timer1@71"}));
}

TEST_F(MessageLoop, PostedMessagesComeBeforeADueTimer) {
    SetTimer(hwnd, 1, 41, nullptr);
    sys.RunFor(40);
    sys.clock.Wait(5);  // the timer is now overdue
    PostMessageA(hwnd, WM_USER, 0, 0);
    sys.RunFor(0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"user@45", "timer1@45"}));
}

TEST_F(MessageLoop, LongHandlerGetsOneTickWhenIdleAndMissedPeriodsAreDropped) {
    SetTimer(hwnd, 1, 41, nullptr);
    recorder.timer_work_ms = 100;  // each tick holds the thread past two periods
    sys.RunFor(300);
    // 41 runs to 141; the tick due meanwhile comes at once, with no burst.
    ASSERT_GE(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0], "timer1@41");
    EXPECT_EQ(recorder.events[1], "timer1@141");
    EXPECT_EQ(recorder.events[2], "timer1@241");
}

TEST_F(MessageLoop, OverdueTimersAreServedInTheOrderTheyFellDue) {
    // Timer 1 runs at 41 and holds the thread to 141. Meanwhile timer 2 falls
    // due at 45 and timer 1 again at 82: timer 2 waited longest and goes
    // first, although timer 1's next period (164) ends before timer 2's (180).
    SetTimer(hwnd, 1, 41, nullptr);
    SetTimer(hwnd, 2, 45, nullptr);
    recorder.timer_work_ms = 100;
    sys.RunFor(141);
    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0], "timer1@41");
    EXPECT_EQ(recorder.events[1], "timer2@141");
}

TEST_F(MessageLoop, KilledTimerDeliversNothingEvenWhenDue) {
    SetTimer(hwnd, 1, 41, nullptr);
    sys.RunFor(40);
    sys.clock.Wait(10);
    KillTimer(hwnd, 1);
    sys.RunFor(100);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(MessageLoop, SetTimerFailsAtTheSessionLimit) {
    sys.SetTimerLimit(1);
    EXPECT_NE(SetTimer(hwnd, 1, 41, nullptr), 0u);
    EXPECT_EQ(SetTimer(hwnd, 2, 41, nullptr), 0u);
    EXPECT_NE(SetTimer(hwnd, 1, 50, nullptr), 0u) << "re-setting a live timer needs no new one";
}

TEST_F(MessageLoop, MessagesToDestroyedWindowsAreLost) {
    PostMessageA(hwnd, WM_USER, 0, 0);
    SetTimer(hwnd, 1, 41, nullptr);
    DestroyWindow(hwnd);
    EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 0);
    sys.RunFor(100);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(sys.timers.Count(), 0u);
}

TEST_F(MessageLoop, QuitEndsTheRunAfterQueuedMessages) {
    PostMessageA(hwnd, WM_USER, 0, 0);
    PostQuitMessage(3);
    SetTimer(hwnd, 1, 10, nullptr);
    sys.RunFor(100);
    EXPECT_TRUE(sys.QuitReceived());
    EXPECT_EQ(sys.QuitCode(), 3);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"user@0"}));
}

TEST(Clipboard, HeldOpenByAnotherProgramCannotBeOpened) {
    win::System sys;
    sys.clipboard.HoldOpenByOtherProgram(true);
    EXPECT_FALSE(OpenClipboard(nullptr));
    sys.clipboard.HoldOpenByOtherProgram(false);
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
}

TEST(Clipboard, SettingABitmapReplacesTextAndFreesTheOldBitmap) {
    win::System sys;
    sys.clipboard.PutBitmapFromOtherProgram(win::Dib::Make(4, 3, 24));
    sys.clipboard.PutTextFromOtherProgram("bonjour");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(sys.gdi.Count(), 0u);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    EmptyClipboard();
    const HBITMAP bitmap = CreateDibBitmap(win::Dib::Make(2, 2, 24));
    EXPECT_EQ(SetClipboardData(CF_BITMAP, reinterpret_cast<HANDLE>(bitmap)), reinterpret_cast<HANDLE>(bitmap));
    CloseClipboard();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

}  // namespace
