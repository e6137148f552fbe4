// The detection tick and the start/stop button, on the virtual clock.

#include "support/program_fixture.h"

#include "platform/vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using testing_support::ProgramSession;
using testing_support::SolidFrame;

class DetectionTick : public ::testing::Test {
protected:
    // The red-128 frame on the clipboard gives each tick a frame measuring 256128.
    DetectionTick() { session.PutOnClipboard(SolidFrame(320, 240, 0x000080)); }

    TForm26& form() { return session.Form(); }

    ProgramSession session;
};

TEST_F(DetectionTick, NothingRunsBeforeTheFirstPress) {
    EXPECT_EQ(form().Button1->Caption(), "Démarrer");
    EXPECT_EQ(form().Label1->Caption(), "");
    EXPECT_EQ(form().Label4->Caption(), "");
    // Before the first press the timer does not run, so five virtual seconds produce no frame and
    // no picture.
    session.RunFor(5000);
    EXPECT_EQ(form().FrameCount, 0);
    EXPECT_EQ(form().Label1->Caption(), "");
    EXPECT_EQ(form().Image1->Picture()->Graphic(), nullptr);
}

// The 41 ms interval counts from the press, not from the session start. The press is at 1000 ms,
// there is nothing 40 ms later, and the first frame comes at 41 ms.
TEST_F(DetectionTick, FirstTickComes41MsAfterThePressThenEvery41Ms) {
    session.RunFor(1000);
    session.Click(form().Button1);
    EXPECT_EQ(form().Button1->Caption(), "Stop");
    session.RunFor(40);
    EXPECT_EQ(form().FrameCount, 0);
    session.RunFor(1);
    EXPECT_EQ(form().FrameCount, 1);
    EXPECT_EQ(form().Label1->Caption(), "1");
    EXPECT_EQ(form().Label4->Caption(), "256");
    EXPECT_EQ(form().Gauge1->Progress(), 256128);
    session.RunFor(41 * 9);
    EXPECT_EQ(form().FrameCount, 10);
    EXPECT_EQ(form().Label1->Caption(), "10");
}

// Button1 toggles the timer. Stopping keeps FrameCount at 3, so two ticks after resuming give 5.
TEST_F(DetectionTick, StopKeepsTheCountAndAThirdPressResumesIt) {
    session.Click(form().Button1);
    session.RunFor(41 * 3);
    session.Click(form().Button1);
    EXPECT_EQ(form().Button1->Caption(), "Démarrer");
    session.RunFor(1000);
    EXPECT_EQ(form().FrameCount, 3);
    session.Click(form().Button1);
    EXPECT_EQ(form().Button1->Caption(), "Stop");
    session.RunFor(41 * 2);
    EXPECT_EQ(form().FrameCount, 5);
    EXPECT_EQ(form().Label1->Caption(), "5");
}

TEST_F(DetectionTick, SlowTicksDoNotCauseABurstOfCatchUpTicks) {
    std::vector<std::int64_t> tick_times;
    // The wrapper records each tick time, runs the real handler, then blocks the virtual clock for
    // 150 ms.
    form().Timer1->SetOnTimer([&](TObject* Sender) {
        tick_times.push_back(session.Machine().NowMs());
        form().Timer1Timer(Sender);
        session.Machine().SystemClock().Wait(150);  // a slow save, say
    });
    session.Click(form().Button1);
    session.RunFor(600);
    ASSERT_GE(tick_times.size(), 3u);
    EXPECT_EQ(tick_times[0], 41);
    // The tick at 41 ends at 191, so the ticks due at 82, 123 and 164 collapse into one at 191.
    // That tick ends at 341, when the next one runs.
    EXPECT_EQ(tick_times[1], 191) << "the overdue tick comes once, as soon as the loop is idle";
    EXPECT_EQ(tick_times[2], 341);
    EXPECT_EQ(form().FrameCount, static_cast<int>(tick_times.size()));
}

// Text on the clipboard makes each of the next two ticks report the format error and count no
// frame. The timer stays enabled, and a red frame afterwards is counted as frame 2 with label
// "510".
TEST_F(DetectionTick, FailedTransferLeavesTheCountAndTheNextTickRunsNormally) {
    session.Click(form().Button1);
    session.RunFor(41);
    ASSERT_EQ(form().FrameCount, 1);
    session.Machine().AnotherProgram().CopyTextToClipboard("du texte");
    session.RunFor(41 * 2);
    EXPECT_EQ(form().FrameCount, 1);
    EXPECT_EQ(form().Label1->Caption(), "1");
    EXPECT_EQ(session.ErrorReports(), (std::vector<std::string>{"Format de Presse-papiers non supporté",
                                                                "Format de Presse-papiers non supporté"}));
    EXPECT_TRUE(form().Timer1->Enabled());
    session.PutOnClipboard(SolidFrame(320, 240, clRed));
    session.RunFor(41);
    EXPECT_EQ(form().FrameCount, 2);
    EXPECT_EQ(form().Label4->Caption(), "510");
}

TEST_F(DetectionTick, NoTimerLeftMakesThePressFailBeforeTheCaptionChanges) {
    // Capping timers at the current count leaves none for the press. It must report the error with
    // the caption still "Démarrer" and no ticks following.
    session.Machine().LimitTimers(session.Machine().TimerCount());
    session.Click(form().Button1);
    EXPECT_EQ(session.ErrorReports(), (std::vector<std::string>{"Pas assez de timers disponibles"}));
    EXPECT_EQ(form().Button1->Caption(), "Démarrer");
    session.RunFor(500);
    EXPECT_EQ(form().FrameCount, 0);
}

TEST_F(DetectionTick, FailedSaveStillBeepsDrawsNoColumnAndSpendsItsNumber) {
    // A file where the photo folder should be: the photo cannot be created.
    const std::string folder = session.HostPath("C:\\Users\\test\\Desktop\\Fulgrenix");
    { std::ofstream(folder) << "not a folder"; }
    session.PutOnClipboard(SolidFrame(320, 240, clRed));  // 100 %: triggers at any level
    session.Click(form().Button1);
    session.RunFor(41);
    session.Click(form().Button1);  // stopped right after the one tick
    ASSERT_EQ(session.ErrorReports().size(), 1u);
    // rfind with position 0 tests that the message starts with the prefix.
    EXPECT_EQ(session.ErrorReports()[0].rfind("Impossible de créer le fichier \"", 0), 0u) << session.ErrorReports()[0];
    EXPECT_EQ(form().FrameCount, 1);
    EXPECT_EQ(form().Label1->Caption(), "1");
    // The photo number is spent although the save failed. Label2 stays empty and no strip column
    // is drawn.
    EXPECT_EQ(form().PhotoCount, 1);
    EXPECT_EQ(form().Label2->Caption(), "");
    EXPECT_EQ(form().StripColumn, 0);
    EXPECT_EQ(form().Image3->Picture()->Graphic(), nullptr);

    // The alert was started before the save: its double beep still comes.
    session.RunFor(1000);
    ASSERT_EQ(session.Tones().tones().size(), 2u);
    // Two tones arrive, the first 500 ms after the tick at 41.
    EXPECT_EQ(session.Tones().tones()[0].start_ms, 41 + 500);

    // With the folder back the next photo takes the next number.
    std::filesystem::remove(folder);
    session.Click(form().Button1);
    session.RunFor(41);
    EXPECT_EQ(form().PhotoCount, 2);
    EXPECT_EQ(form().Label2->Caption(), "2");
    EXPECT_TRUE(std::filesystem::exists(folder + "/00000002.jpeg"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/00000001.jpeg"));
    EXPECT_EQ(form().StripColumn, 1);
}

}  // namespace
