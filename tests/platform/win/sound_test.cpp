#include "platform/host/audio.h"
#include "platform/win/sound_calls.h"
#include "platform/win/machine.h"
#include "platform/win/clock.h"
#include "platform/win/clock.h"
#include "platform/win/sound.h"
#include "platform/win/winuser.h"

#include "support/tone_printing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

class Speaker : public ::testing::Test {
protected:
    Speaker() {
        auto owned = std::make_unique<host::ToneRecorder>();
        recorder = owned.get();
        machine.SetSoundOutput(std::move(owned));
    }

    win::Machine machine;

    host::ToneRecorder* recorder = nullptr;
};

TEST_F(Speaker, BeepPlaysTheToneAndHoldsTheThreadForItsLength) {
    machine.RunFor(1000);
    EXPECT_EQ(Beep(550, 100), TRUE);
    EXPECT_EQ(machine.NowMs(), 1100);
    Sleep(50);
    EXPECT_EQ(machine.NowMs(), 1150);
    EXPECT_EQ(Beep(550, 400), TRUE);
    EXPECT_EQ(machine.NowMs(), 1550);
    EXPECT_EQ(recorder->tones(), (std::vector<host::Tone>{{550, 1000, 100}, {550, 1150, 400}}));
    EXPECT_EQ(recorder->silences(), (std::vector<host::Silence>{{1100, 50}}));
}

TEST_F(Speaker, TimersThatFallDueDuringABeepWaitForItsEnd) {
    std::vector<std::int64_t> ticks;
    WNDCLASSA wc;
    wc.lpszClassName = "Beeper";
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) -> LRESULT {
        if (msg != WM_TIMER) return DefWindowProcA(hwnd, msg, wparam, lparam);
        auto* seen = reinterpret_cast<std::vector<std::int64_t>*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        seen->push_back(GetTickCount());
        if (seen->size() == 1) Beep(550, 300);
        return 0;
    };
    RegisterClassA(&wc);
    const HWND hwnd = CreateWindowExA(0, "Beeper", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&ticks));
    SetTimer(hwnd, 1, 41, nullptr);
    machine.RunFor(400);
    // The beep at 41 ends at 341; the six periods it covered give one tick.
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{41, 341, 369}));
}

TEST_F(Speaker, WithoutSoundTheCallStillTakesItsTime) {
    machine.SetSoundOutput(nullptr);  // the recorder goes with it
    EXPECT_EQ(Beep(550, 100), FALSE);
    EXPECT_EQ(machine.NowMs(), 100);
}

TEST_F(Speaker, FrequencyOutOfRangeFailsAtOnce) {
    struct Case {
        DWORD frequency;
        BOOL result;
    };
    for (const Case& c : std::vector<Case>{{36, FALSE}, {37, TRUE}, {32767, TRUE}, {32768, FALSE}, {0, FALSE}}) {
        SetLastError(0);
        const std::int64_t before = machine.NowMs();
        EXPECT_EQ(Beep(c.frequency, 10), c.result) << c.frequency;
        EXPECT_EQ(machine.NowMs() - before, c.result ? 10 : 0) << c.frequency;
        EXPECT_EQ(GetLastError(), c.result ? 0u : 87u) << c.frequency;
    }
    EXPECT_EQ(recorder->tones().size(), 2u);
}

// A beep, a pause and a beep keep their rhythm however late the thread
// wakes up: a call that comes within the slack of the end the call before
// was due at starts there.
TEST(PacedCalls, ACallRightAfterAnotherIsTimedFromWhereThatOneWasDueToEnd) {
    constexpr std::int64_t due = 5'000'000;
    constexpr std::int64_t slack = win::Clock::kPaceSlackMs * 1000;
    struct Case {
        const char* what;
        std::int64_t now, starts;
    };
    for (const Case& c : {Case{"on time", due, due}, Case{"3 ms late", due + 3000, due},
                          Case{"late by the whole slack", due + slack, due},
                          Case{"later than that: a pause of the caller's own", due + slack + 1, due + slack + 1},
                          Case{"before it was due (another thread)", due - 1, due - 1}}) {
        EXPECT_EQ(win::Clock::FollowOn(c.now, due), c.starts) << c.what;
    }
}

TEST(SpeakerOnTheRealClock, BeepReturnsOnlyAfterItsLength) {
    win::SystemOptions options;
    options.clock = win::ClockKind::Real;
    win::Machine machine(options);
    const auto before = std::chrono::steady_clock::now();
    Beep(550, 30);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
}

// After a pause longer than the slack a beep starts when it is called, and
// the output is told it comes on time; one that follows at once is timed
// from the end of the one before.
TEST(SpeakerOnTheRealClock, ABeepAfterAPauseStartsNowAndOneRightAfterFollowsOn) {
    win::SystemOptions options;
    options.clock = win::ClockKind::Real;
    win::Machine machine(options);
    auto owned = std::make_unique<host::ToneRecorder>();
    const host::ToneRecorder& recorder = *owned;
    machine.SetSoundOutput(std::move(owned));
    constexpr std::int64_t slack = win::Clock::kPaceSlackMs * 1000;
    Beep(550, 10);
    std::this_thread::sleep_for(std::chrono::microseconds(10'000 + slack + 5'000));
    Beep(550, 10);
    const std::int64_t called = machine.SystemClock().NowMicros();
    const host::Tone second = recorder.tones().back();
    Beep(550, 10);
    const auto& tones = recorder.tones();
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_GT(second.start_ms - tones[0].end_ms(), win::Clock::kPaceSlackMs);
    EXPECT_EQ(second.late_us, 0);
    if (called - second.end_ms() * 1000 > slack - 1000)
        GTEST_SKIP() << "this thread came back later than the slack: the machine is too busy to tell";
    EXPECT_EQ(tones[2].start_ms, second.end_ms());
}

// The alert's handler runs when its timer's message is taken, which can be
// a little after the timer fell due: its beep starts from the due moment.
TEST(SpeakerOnTheRealClock, ABeepInATimerHandlerThatRunsLateStartsWhenTheTimerFellDue) {
    win::SystemOptions options;
    options.clock = win::ClockKind::Real;
    win::Machine machine(options);
    auto owned = std::make_unique<host::ToneRecorder>();
    const host::ToneRecorder& recorder = *owned;
    machine.SetSoundOutput(std::move(owned));
    WNDCLASSA wc;
    wc.lpszClassName = "LateBeeper";
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) -> LRESULT {
        if (msg != WM_TIMER) return DefWindowProcA(hwnd, msg, wparam, lparam);
        KillTimer(hwnd, wparam);
        Beep(550, 10);
        return 0;
    };
    RegisterClassA(&wc);
    const HWND hwnd = CreateWindowExA(0, "LateBeeper", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    const std::int64_t set_at = machine.NowMs();
    SetTimer(hwnd, 1, 20, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(26));  // the handler comes some 5 ms late
    const std::int64_t taken = machine.NowMs();
    machine.RunUntilIdle();
    ASSERT_EQ(recorder.tones().size(), 1u);
    const host::Tone tone = recorder.tones()[0];
    if (taken - (set_at + 21) > win::Clock::kPaceSlackMs - 1)
        GTEST_SKIP() << "this thread came back later than the slack: the machine is too busy to tell";
    EXPECT_NEAR(tone.start_ms, set_at + 20, 1);
    EXPECT_GE(tone.late_us, 4000);
}

}  // namespace
