#include "platform/host/wav_file_audio.h"
#include "support/program_fixture.h"
#include "support/wav_analysis.h"

#include "support/tone_printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::SolidFrame;

// The program running detection, with the camera showing bright frames
// (red 255 everywhere: 100 %, triggered at any threshold) or dark ones.
class Detection {
public:
    Detection() {
        session.PutOnClipboard(dark);
        session.Click(form.Button1);
    }

    // One bright frame, then dark ones; the time of the bright one.
    std::int64_t Trigger() {
        const std::int64_t at = session.RunFrames(1, bright);
        session.PutOnClipboard(dark);
        return at;
    }
    std::int64_t Now() { return session.Machine().NowMs(); }
    const std::vector<host::Tone>& Tones() { return session.Tones().tones(); }

    testing_support::ProgramSession session;
    TForm26& form = session.Form();
    const TBitmap bright = SolidFrame(320, 240, clRed);
    const TBitmap dark = SolidFrame(320, 240, clBlack);
};

// The two tones of one alert raised by a trigger at `trigger_ms`.
std::vector<host::Tone> AlertAfter(std::int64_t trigger_ms) {
    return {{550, trigger_ms + 500, 100}, {550, trigger_ms + 650, 400}};
}

class AlertSound : public ::testing::Test, public Detection {};

TEST_F(AlertSound, OneTriggerGivesOneDoubleBeepHalfASecondLater) {
    const std::int64_t trigger = Trigger();
    EXPECT_TRUE(form.Timer2->Enabled());
    session.RunFrames(30, dark);
    EXPECT_EQ(Tones(), AlertAfter(trigger));
    EXPECT_EQ(session.Tones().silences(), (std::vector<host::Silence>{{trigger + 600, 50}}));
    EXPECT_FALSE(form.Timer2->Enabled());
    session.RunFor(5000);
    EXPECT_EQ(Tones().size(), 2u) << "one started delay, one alert";
    EXPECT_TRUE(session.ErrorReports().empty());
}

TEST(AlertDelay, EachTriggerMovesTheAlertToHalfASecondAfterIt) {
    struct Case {
        int frames_between;  // 41 ms apart while nothing holds the thread
        bool first_alerts;
    };
    // 287 and 492 ms apart restart the running delay; 533 ms is too late:
    // the first alert plays, and the second trigger's frame waits for it.
    for (const Case& c : std::vector<Case>{{7, false}, {12, false}, {13, true}}) {
        Detection run;
        const std::int64_t first = run.Trigger();
        run.session.RunFrames(c.frames_between - 1, run.dark);
        const std::int64_t second = run.Trigger();
        run.session.RunFrames(30, run.dark);
        std::vector<host::Tone> expected;
        if (c.first_alerts) {
            expected = AlertAfter(first);
            EXPECT_EQ(second, first + 500 + 550) << "the frame waited for the alert";
        }
        for (const host::Tone& t : AlertAfter(second)) expected.push_back(t);
        EXPECT_EQ(run.Tones(), expected) << c.frames_between << " frames apart";
    }
}

TEST_F(AlertSound, NoTickRunsWhileTheAlertPlays) {
    const std::int64_t trigger = Trigger();
    session.RunFor(trigger + 499 - Now());
    const int before = form.FrameCount;
    EXPECT_EQ(before, 13);
    session.RunFor(1);  // the alert begins and holds the thread
    EXPECT_EQ(Now(), trigger + 500 + 550);
    EXPECT_EQ(form.FrameCount, before);
    EXPECT_EQ(form.Label1->Caption(), std::to_string(before));
    // Then one tick at once, and the usual rhythm: the 13 periods that fell
    // due during the alert are not made up.
    session.RunFor(0);
    EXPECT_EQ(form.FrameCount, before + 1);
    session.RunFor(410);
    EXPECT_EQ(form.FrameCount, before + 11);
}

TEST_F(AlertSound, SoundSwitchCountsAtTheMomentOfTheTrigger) {
    // Sound on at the trigger, off 100 ms later: the alert still comes.
    const std::int64_t heard = Trigger();
    session.RunFor(100);
    session.Click(form.CheckBox1);
    ASSERT_FALSE(form.CheckBox1->Checked());
    // A trigger with sound off leaves the running delay where it was.
    session.RunFrames(6, dark);
    Trigger();
    // Sound back on after a trigger brings nothing for that trigger.
    session.RunFor(100);
    session.Click(form.CheckBox1);
    session.RunFrames(40, dark);
    EXPECT_EQ(Tones(), AlertAfter(heard));
}

TEST_F(AlertSound, SoundOffNeitherStartsTheDelayNorBeeps) {
    session.Click(form.CheckBox1);
    Trigger();
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_EQ(form.PhotoCount, 1) << "the photo is saved all the same";
    EXPECT_EQ(form.Label2->Caption(), "1");
    session.RunFrames(40, dark);
    EXPECT_TRUE(Tones().empty());
}

TEST_F(AlertSound, StoppingDetectionDoesNotCancelTheAlert) {
    const std::int64_t trigger = Trigger();
    session.RunFor(100);
    session.Click(form.Button1);
    const int frames = form.FrameCount;
    session.RunFor(2000);
    EXPECT_EQ(Tones(), AlertAfter(trigger));
    EXPECT_EQ(form.FrameCount, frames);
}

TEST_F(AlertSound, NoTimerLeftEndsTheTickBeforeTheStripAndTheNextTriggerTriesAgain) {
    session.RunFrames(2, dark);
    session.Machine().LimitTimers(session.Machine().TimerCount());
    Trigger();
    EXPECT_EQ(session.ErrorReports(), std::vector<std::string>{"Pas assez de timers disponibles"});
    EXPECT_EQ(form.FrameCount, 3) << "counted before the failure";
    EXPECT_EQ(form.Label1->Caption(), "3");
    EXPECT_EQ(form.StripColumn, 2) << "no column painted";
    TCanvas* strip = form.Image3->Picture()->Graphic()->Canvas();
    for (int row = 0; row <= 20; ++row) EXPECT_EQ(strip->Pixels(2, row), clWhite) << "row " << row;
    EXPECT_TRUE(form.Timer2->Enabled()) << "marked on, with no count running";
    session.RunFrames(20, dark);
    EXPECT_TRUE(Tones().empty());
    EXPECT_EQ(strip->Pixels(2, 20), clRed) << "the next frame takes the column: no gap";

    session.Machine().LimitTimers(100);
    const std::int64_t trigger = Trigger();
    session.RunFrames(30, dark);
    EXPECT_EQ(Tones(), AlertAfter(trigger));
    EXPECT_EQ(session.ErrorReports().size(), 1u);
}

// The file a WAV output writes for one alert of the program, measured.
TEST_F(AlertSound, WavOfOneAlertHasTheTonesFrequencyAndLengths) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("fulgrenix-alert-" + std::to_string(std::random_device{}()) + ".wav");
    session.Machine().SetSoundOutput(std::make_unique<host::WavFileAudio>(path.string()));
    Trigger();
    session.RunFrames(30, dark);
    const auto wav = testing_support::ReadWav(path);
    std::filesystem::remove(path);
    const auto runs = testing_support::FindSoundRuns(wav);
    ASSERT_EQ(runs.size(), 2u);
    const double gap = wav.Ms(runs[1].first_sample - (runs[0].first_sample + runs[0].sample_count));
    EXPECT_NEAR(wav.Ms(runs[0].sample_count), 100.0, 1.0);
    EXPECT_NEAR(gap, 50.0, 1.0);
    EXPECT_NEAR(wav.Ms(runs[1].sample_count), 400.0, 1.0);
    EXPECT_NEAR(runs[0].frequency_hz, 550.0, 0.5);
    EXPECT_NEAR(runs[1].frequency_hz, 550.0, 0.5);
}

}  // namespace
