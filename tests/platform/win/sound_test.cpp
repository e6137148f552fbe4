#include "platform/host/audio.h"
#include "platform/win/sound.h"
#include "platform/win/system.h"
#include "platform/win/winuser.h"

#include "support/tone_printing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

class Speaker : public ::testing::Test {
protected:
    Speaker() {
        auto owned = std::make_unique<host::ToneRecorder>();
        recorder = owned.get();
        sys.speaker.SetOutput(std::move(owned));
    }

    win::System sys;
    host::ToneRecorder* recorder = nullptr;
};

TEST_F(Speaker, BeepPlaysTheToneAndHoldsTheThreadForItsLength) {
    sys.RunFor(1000);
    EXPECT_EQ(Beep(550, 100), TRUE);
    EXPECT_EQ(sys.clock.NowMs(), 1100);
    Sleep(50);
    EXPECT_EQ(sys.clock.NowMs(), 1150);
    EXPECT_EQ(Beep(550, 400), TRUE);
    EXPECT_EQ(sys.clock.NowMs(), 1550);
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
        seen->push_back(win::System::Current().clock.NowMs());
        if (seen->size() == 1) Beep(550, 300);
        return 0;
    };
    RegisterClassA(&wc);
    const HWND hwnd = CreateWindowExA(0, "Beeper", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&ticks));
    SetTimer(hwnd, 1, 41, nullptr);
    sys.RunFor(400);
    // The beep at 41 ends at 341; the six periods it covered give one tick.
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{41, 341, 369}));
}

TEST_F(Speaker, WithoutSoundTheCallStillTakesItsTime) {
    sys.speaker.SetOutput(nullptr);  // the recorder goes with it
    EXPECT_EQ(Beep(550, 100), FALSE);
    EXPECT_EQ(sys.clock.NowMs(), 100);
}

TEST_F(Speaker, FrequencyOutOfRangeFailsAtOnce) {
    struct Case {
        DWORD frequency;
        BOOL result;
    };
    for (const Case& c : std::vector<Case>{{36, FALSE}, {37, TRUE}, {32767, TRUE}, {32768, FALSE}, {0, FALSE}}) {
        SetLastError(0);
        const std::int64_t before = sys.clock.NowMs();
        EXPECT_EQ(Beep(c.frequency, 10), c.result) << c.frequency;
        EXPECT_EQ(sys.clock.NowMs() - before, c.result ? 10 : 0) << c.frequency;
        EXPECT_EQ(GetLastError(), c.result ? 0u : 87u) << c.frequency;
    }
    EXPECT_EQ(recorder->tones().size(), 2u);
}

TEST(SpeakerOnTheRealClock, BeepReturnsOnlyAfterItsLength) {
    win::SystemOptions options;
    options.clock = win::ClockKind::Real;
    win::System sys(options);
    const auto before = std::chrono::steady_clock::now();
    Beep(550, 30);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
}

}  // namespace
