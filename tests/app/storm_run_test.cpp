// Half a minute of the whole program on the built-in storm camera, worked
// as a person would: set the level, start, watch, stop.

#include "support/program_fixture.h"

#include "platform/host/camera.h"
#include "platform/win/input_calls.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing_support::ProgramSession;

TEST(StormRun, FlashesBecomeNumberedPhotosWithOneDoubleBeepPerBurst) {
    ProgramSession session([] { return host::open_camera("storm:640x480:7"); });
    TForm26& form = session.Form();
    win::Operator& person = session.Operator();

    // Level 60 %: the slider 20 pages down from the top.
    person.Click("TrackBar1");  // gives it the keyboard focus
    person.PressKey(VK_HOME);
    for (int i = 0; i < 20; ++i) person.PressKey(VK_NEXT);
    ASSERT_EQ(form.Label3->Caption(), "60%");

    person.Click("Button1");
    person.Wait(30000);
    person.Click("Button1");
    person.Wait(1000);  // the last beep
    ASSERT_TRUE(session.ErrorReports().empty()) << session.ErrorReports().front();

    // A few hundred frames at 41 ms (fewer: every beep holds the thread).
    EXPECT_GT(form.FrameCount, 600);
    EXPECT_LE(form.FrameCount, 30000 / 41);
    EXPECT_GE(form.PhotoCount, 3) << "the storm flashes every few seconds";
    EXPECT_LT(form.PhotoCount, form.FrameCount / 10) << "quiet sky must not trigger";
    EXPECT_EQ(form.Label2->Caption(), std::to_string(form.PhotoCount));

    const std::string folder = session.HostPath("C:\\Users\\test\\Desktop\\Fulgrenix");
    for (int n = 1; n <= form.PhotoCount; ++n) {
        const std::string name = folder + "/" + std::string(n < 10 ? "0000000" : "000000") + std::to_string(n) +
                                 ".jpeg";
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
        EXPECT_GT(std::filesystem::file_size(name), 1000u) << name;
    }

    // Bursts give one double beep each: tones come in pairs, 100 then 400 ms.
    const auto& tones = session.Tones().tones();
    ASSERT_FALSE(tones.empty());
    ASSERT_EQ(tones.size() % 2, 0u);
    EXPECT_LE(tones.size() / 2, static_cast<std::size_t>(form.PhotoCount));
    for (std::size_t i = 0; i < tones.size(); i += 2) {
        EXPECT_EQ(tones[i].frequency_hz, 550);
        EXPECT_EQ(tones[i].length_ms, 100);
        EXPECT_EQ(tones[i + 1].start_ms - tones[i].end_ms(), 50);
        EXPECT_EQ(tones[i + 1].length_ms, 400);
    }
    // The strip holds the last 436 frames; the flashes among them are yellow.
    TBitmap* strip = form.Image3->Picture()->Graphic();
    ASSERT_NE(strip, nullptr);
    int triggered_columns = 0;
    for (int x = 0; x < 436; ++x) triggered_columns += strip->Canvas()->Pixels(x, 20) == clYellow;
    EXPECT_GT(triggered_columns, 0);
    EXPECT_LT(triggered_columns, 436 / 4);
}

}  // namespace
