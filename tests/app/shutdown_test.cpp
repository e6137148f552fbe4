// How the program starts minimised or maximised, and how it ends: closing
// the main window, by the user or by a stop signal, ends the loop after the
// handler that is running, with no tick or beep after it, and everything
// goes.

#include "support/program_fixture.h"

#include "app/ABOUT5.h"
#include "app/startup.h"
#include "capture/camera_link.h"
#include "platform/host/camera.h"
#include "platform/win/winuser.h"
#include "platform/win/input_calls.h"
#include "platform/win/keyboard.h"
#include "platform/win/screen.h"
#include "platform/win/stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

using testing_support::ProgramSession;

// A bright camera whose user presses Alt+F4 (or sends `Signal` to the
// process) while frame `CloseAt` is being taken, that is in the middle of a
// tick.
class ClosingCamera : public host::Camera {
public:
    // A Signal of 0 means the close comes as Alt+F4 typed on the keyboard; any other value is
    // raised as that signal instead.
    explicit ClosingCamera(int CloseAt, int Signal = 0) : close_at_(CloseAt), signal_(Signal) {}
    // Each grab gives the same all-white 32 x 24 frame and always succeeds, so the tick that
    // closes the program still finishes with a bright frame.
    bool grab(std::int64_t, host::Frame& out) override {
        out.width = 32;
        out.height = 24;
        out.bgr.assign(32 * 24 * 3, 0xFF);
        // The pre-increment makes the first grab number 1, so CloseAt 30 acts on the 30th frame,
        // inside that frame's own tick.
        if (++grabs_ == close_at_ && signal_ != 0) {
            std::raise(signal_);
        } else if (grabs_ == close_at_) {
            // Alt goes down before F4 and comes up after it, so the system sees the Alt+F4 chord
            // and sends the close command.
            keybd_event(VK_MENU, 0, 0, 0);
            keybd_event(VK_F4, 0, 0, 0);
            keybd_event(VK_F4, 0, KEYEVENTF_KEYUP, 0);
            keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
        }
        return true;
    }
    std::string describe() const override { return "closing camera"; }

private:
    int close_at_;
    int signal_;
    // Counts grabs for the whole session; only the grab whose count equals close_at_ acts.
    int grabs_ = 0;
};

// The close is requested during tick 30, so exactly 30 frames, 30 photos and 30 files are
// expected.
TEST(Shutdown, ClosingDuringATickEndsTheProgramAfterIt) {
    ProgramSession session([] { return std::make_unique<ClosingCamera>(30); });
    TForm26& form = session.Form();
    session.Operator().Click("TrackBar1");
    session.Operator().PressKey(VK_END);  // every frame is a photo, each restarting the beep's delay
    session.Operator().Click("Button1");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(form.FrameCount, 30) << "the tick under way ran to its end";
    EXPECT_EQ(form.PhotoCount, 30);
    EXPECT_TRUE(session.Tones().tones().empty()) << "the beep still waiting is never played";
    // The handle is read before EndProgram so that IsWindow can show afterwards that the window
    // was destroyed.
    const HWND capture = CaptureWindow;
    EndProgram();
    EXPECT_FALSE(IsWindow(capture)) << "the capture window goes with the main window";
    // No timer may outlive the program, or a tick could still fire after the close.
    EXPECT_EQ(session.Machine().TimerCount(), 0u);
    std::size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(session.HostPath("C:\\Users\\test\\Desktop\\Fulgrenix")))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 30u) << "no photo after the close";
}

// Run once for each stop signal listed in the instantiation.
class StopSignalShutdown : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalShutdown, ClosesTheProgramAfterTheTickAsAltF4Does) {
    ProgramSession session([] { return std::make_unique<ClosingCamera>(30, GetParam()); });
    TForm26& form = session.Form();
    int stopped_by = 0;
    // As the program's launcher hands it on.
    const auto signals = session.Machine().CatchStopSignals([&stopped_by](int signal) {
        stopped_by = signal;
        // The handler does not end the program itself: it records the signal and posts the close
        // command, so the shutdown goes through the same path as Alt+F4.
        win::PostCloseCommand(Form26->Handle());
    });
    session.Operator().Click("TrackBar1");
    session.Operator().PressKey(VK_END);
    session.Operator().Click("Button1");
    EXPECT_EQ(RunProgram(), 0);
    // Proves the handler caught the raised signal, rather than the signal ending the program some
    // other way.
    EXPECT_EQ(stopped_by, GetParam());
    EXPECT_EQ(form.FrameCount, 30) << "the tick under way ran to its end";
    EXPECT_EQ(form.PhotoCount, 30);
    EXPECT_TRUE(session.Tones().tones().empty()) << "the beep still waiting is never played";
    EndProgram();
    std::size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(session.HostPath("C:\\Users\\test\\Desktop\\Fulgrenix")))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 30u) << "no photo after the close";
}

// Both signals must give the same orderly end: 30 frames, 30 photos and no beep.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalShutdown, ::testing::Values(SIGINT, SIGTERM));

TEST(Shutdown, ClosingTheMainWindowWithTheAboutWindowOpenEndsTheProgram) {
    ProgramSession session;
    session.Operator().Click("Button2");
    // ASSERT, because if the About window is not open the rest of the test says nothing.
    ASSERT_TRUE(IsWindowVisible(AboutBox->Handle()));
    // SC_CLOSE is posted straight to the main window while the About window is still showing.
    PostMessageA(session.Form().Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(RunProgram(), 0);
    const HWND about = AboutBox->Handle(), main = session.Form().Handle();
    EndProgram();
    EXPECT_FALSE(IsWindow(about));
    EXPECT_FALSE(IsWindow(main));
}

TEST(Shutdown, AMinimisedStartShowsNoWindowUntilRestored) {
    // SW_SHOWMINNOACTIVE starts the program minimised without activating it.
    ProgramSession session({}, {}, SW_SHOWMINNOACTIVE);
    const HWND main = session.Form().Handle();
    session.Machine().RunUntilIdle();
    EXPECT_TRUE(IsIconic(main));
    EXPECT_NE(GetActiveWindow(), main);
    const win::Dib screen = session.Machine().Screenshot();
    // The point (100, 100) shows the desktop colour, so no window of the program is drawn there.
    EXPECT_EQ(win::GetDibPixel(screen, 100, 100), win::kDesktopColor) << "only the taskbar entry";
    PostMessageA(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    session.Machine().RunUntilIdle();
    EXPECT_FALSE(IsIconic(main));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_NE(win::GetDibPixel(session.Machine().Screenshot(), 100, 100), win::kDesktopColor);
}

TEST(Shutdown, DetectionGoesOnWhileMinimised) {
    ProgramSession session;
    session.PutOnClipboard(testing_support::SolidFrame(320, 240, clBlack));
    session.Operator().Click("Button1");
    PostMessageA(session.Form().Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // Lets the posted minimise be handled before the check, without moving the clock.
    session.RunFor(0);
    ASSERT_TRUE(IsIconic(session.Form().Handle()));
    session.RunFor(1000);
    // At 41 ms a tick, one second gives about 24 ticks; more than 20 shows the timer kept running
    // while minimised.
    EXPECT_GT(session.Form().FrameCount, 20);
}

TEST(Shutdown, AMaximisedStartFillsTheScreen) {
    ProgramSession session({}, {}, SW_SHOWMAXIMIZED);
    RECT outer;
    GetWindowRect(session.Form().Handle(), &outer);
    EXPECT_TRUE(IsZoomed(session.Form().Handle()));
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(outer.bottom, GetSystemMetrics(SM_CYSCREEN));
    // Maximising enlarges the window but leaves Button1 at 325.
    EXPECT_EQ(session.Form().Button1->Left(), 325) << "the controls stay where they are";
}

}  // namespace
