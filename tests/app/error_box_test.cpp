// Failures reach the user in the error box: its text and look, its
// modality, and how repeated failures of a tick are held back.

#include "support/program_fixture.h"

#include "platform/host/camera.h"
#include "platform/vcl/ErrorBox.h"
#include "platform/win/machine.h"
#include "platform/win/clock.h"
#include "platform/win/winuser.h"
#include "platform/win/input_calls.h"
#include "platform/win/keyboard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using testing_support::ProgramSession;

// One case of the message check: `name` becomes the test's suffix, `message` is what the click
// handler throws, and `shown` is the text the box must carry. Judging by the cases below, a full
// stop is added after a letter or a question mark, but not after a full stop, a closing bracket or
// an empty message.
struct TextCase {
    const char* name;
    const char* message;
    const char* shown;
};

class ErrorBoxText : public ::testing::TestWithParam<TextCase> {};

// Button2's click handler is replaced by one that throws. Everything about the box's look and
// modality is read inside the `OnShown` hook, because after dismissal the box is no longer open to
// inspect.
TEST_P(ErrorBoxText, ShowsTheMessageWithAFullStopUnderTheTitle) {
    ProgramSession session;
    TForm26& form = session.Form();
    const std::string message = GetParam().message;
    form.Button2->OnClick = [message](TObject*) { throw Exception(message); };
    // These flags are set by the hook and checked once `Click` has returned.
    bool modal = false, one_button = false, has_icon = false;
    session.ErrorBoxes().OnShown = [&](TErrorBox& Box) {
        // While it is open the program's other windows take no input.
        modal = !IsWindowEnabled(form.Handle()) && IsWindowVisible(Box.Handle());
        int buttons = 0;
        // `dynamic_cast` gives nullptr for labels and images, so only real buttons are counted.
        for (TControl* c : Box.Controls()) buttons += dynamic_cast<TButton*>(c) != nullptr;
        one_button = buttons == 1 && Box.OKButton()->Caption() == "OK";
        has_icon = Box.StopIcon()->Picture()->Graphic() != nullptr;
        return true;
    };
    session.Click(form.Button2);
    // `Seen` records each box that was shown. Exactly one proves the single throw produced a
    // single box.
    ASSERT_EQ(session.ErrorBoxes().Seen().size(), 1u);
    EXPECT_EQ(session.ErrorBoxes().Seen()[0].caption, "fulgrenix par mervanil");
    EXPECT_EQ(session.ErrorBoxes().Seen()[0].text, GetParam().shown);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(one_button);
    EXPECT_TRUE(has_icon);
    // Dismissed: the window is usable again, active, with the focus back.
    EXPECT_TRUE(IsWindowEnabled(form.Handle()));
    EXPECT_EQ(GetActiveWindow(), form.Handle());
    EXPECT_TRUE(form.Button2->Focused());
    // With the box dismissed, the application holds no open error box.
    EXPECT_EQ(Application->OpenErrorBox(), nullptr);
}

// The generator names each instance after its case. Names such as "EndsInALetter" must stay unique
// and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxText,
    ::testing::Values(TextCase{"EndsInALetter", "Pas assez de timers disponibles", "Pas assez de timers disponibles."},
                      TextCase{"EndsInAFullStop", "Le fichier existe.", "Le fichier existe."},
                      TextCase{"EndsInAQuestionMark", "Quoi ?", "Quoi ?."},
                      TextCase{"EndsInABracket", "Erreur (code 5)", "Erreur (code 5)"}, TextCase{"Empty", "", ""}),
    [](const auto& c) { return std::string(c.param.name); });

// Each key gets a fresh session, so the count of one box is per key and not cumulative.
TEST(ErrorBox, EnterAndEscapeBothDismissIt) {
    for (const UINT key : {VK_RETURN, VK_ESCAPE}) {
        ProgramSession session;
        TForm26& form = session.Form();
        form.Button2->OnClick = [](TObject*) { throw Exception("raté"); };
        // The hook queues a key press and release while the box is open and returns false. The box
        // is then closed only by the key.
        session.ErrorBoxes().OnShown = [key](TErrorBox&) {
            keybd_event(static_cast<BYTE>(key), 0, 0, 0);
            keybd_event(static_cast<BYTE>(key), 0, KEYEVENTF_KEYUP, 0);
            return false;
        };
        session.Click(form.Button2);
        EXPECT_EQ(Application->ErrorBoxCount(), 1);
        // Streaming `key` labels a failure with the virtual-key code that did not close the box.
        EXPECT_EQ(Application->OpenErrorBox(), nullptr) << key;
    }
}

// Detection runs on a black frame before the failing click, so the timer already ticks when the
// box opens.
TEST(ErrorBox, DetectionGoesOnBehindAndAfterTheBox) {
    ProgramSession session;
    TForm26& form = session.Form();
    session.PutOnClipboard(testing_support::SolidFrame(320, 240, clBlack));
    session.Click(form.Button1);
    session.RunFrames(3);
    form.Button2->OnClick = [](TObject*) { throw Exception("raté"); };
    int frames_while_open = 0;
    // The hook pumps messages for two seconds of machine time. At 41 ms per tick that is about 48
    // frames, hence the bound of 40.
    session.ErrorBoxes().OnShown = [&](TErrorBox&) {
        // The person reads the box for two seconds before pressing OK.
        const int before = form.FrameCount;
        const std::int64_t until = session.Machine().NowMs() + 2000;
        while (session.Machine().NowMs() < until) Application->HandleMessage();
        frames_while_open = form.FrameCount - before;
        return true;
    };
    session.Click(form.Button2);
    EXPECT_GT(frames_while_open, 40) << "ticks go on while the box is open";
    EXPECT_TRUE(form.Timer1->Enabled());
    const int after = form.FrameCount;
    // One more second gives about 24 ticks, which is above the bound of 20.
    session.RunFor(1000);
    EXPECT_GT(form.FrameCount, after + 20);
    EXPECT_EQ(GetActiveWindow(), form.Handle());
    EXPECT_TRUE(form.Button2->Focused());
}

// A plain file takes the place of the photo folder, so every save fails. Ten seconds at 41 ms is
// about 243 ticks, all of them failing.
TEST(ErrorBox, AFailureOnEveryTickShowsOneBoxPerRunOfFailures) {
    ProgramSession session;
    TForm26& form = session.Form();
    win::Operator& person = session.Operator();
    // A file where the photo folder should be: every save fails.
    const std::string desktop = session.HostPath(ProgramSession::Desktop);
    std::ofstream(desktop + "/Fulgrenix") << "not a folder";
    session.PutOnClipboard(testing_support::SolidFrame(320, 240, clBlack));
    person.Click("TrackBar1");
    person.PressKey(VK_END);  // threshold 0: every frame is saved
    person.Click("Button1");
    person.Wait(10000);
    // Only one box appears for the whole run of failures, while `ReportCount` counts every one.
    // The stored reports stay within `kReportsKept`.
    EXPECT_EQ(Application->ErrorBoxCount(), 1);
    EXPECT_GT(Application->ReportCount(), 200) << "every tick failed";
    EXPECT_LE(Application->ErrorReports().size(), TApplication::kReportsKept);
    EXPECT_GT(form.FrameCount, 200);

    // "Stop" is reachable and works.
    person.Click("Button1");
    EXPECT_EQ(form.Button1->Caption(), "Démarrer");
    const int stopped_at = form.FrameCount;
    person.Wait(1000);
    EXPECT_EQ(form.FrameCount, stopped_at);

    // A tick that succeeds ends the run; the failure coming back shows a
    // box again.
    std::filesystem::remove(desktop + "/Fulgrenix");
    person.Click("Button1");
    person.Wait(500);
    EXPECT_EQ(Application->ErrorBoxCount(), 1);
    EXPECT_EQ(form.Label2->Caption(), std::to_string(form.PhotoCount));
    // `remove_all` is needed because the successful saves have by now made a real folder under
    // that name.
    std::filesystem::remove_all(desktop + "/Fulgrenix");
    std::ofstream(desktop + "/Fulgrenix") << "not a folder";
    person.Wait(500);
    EXPECT_EQ(Application->ErrorBoxCount(), 2);
}

// A failure that goes on all night is not dropped in silence after its first
// box: it comes back a minute after each dismissal, one box at a time.
TEST(ErrorBox, AFailureThatKeepsRecurringIsShownAgainOnceAMinute) {
    ProgramSession session;
    win::Operator& person = session.Operator();
    const std::string desktop = session.HostPath(ProgramSession::Desktop);
    std::ofstream(desktop + "/Fulgrenix") << "not a folder";
    session.PutOnClipboard(testing_support::SolidFrame(320, 240, clBlack));
    win::Machine& machine = session.Machine();
    std::vector<std::int64_t> shown_at, dismissed_at;
    session.ErrorBoxes().OnShown = [&](TErrorBox&) {
        shown_at.push_back(machine.NowMs());
        // The third box is left open for a minute and a half.
        if (shown_at.size() == 3) {
            const std::int64_t until = machine.NowMs() + 90000;
            while (machine.NowMs() < until) Application->HandleMessage();
        }
        dismissed_at.push_back(machine.NowMs());
        return true;
    };
    person.Click("TrackBar1");
    person.PressKey(VK_END);
    person.Click("Button1");
    person.Wait(300000);
    ASSERT_EQ(shown_at.size(), 4u) << "at about 0 s, 60 s, 120 s (open 90 s), then 60 s after that";
    // Each gap runs from one dismissal to the next showing. The upper bound allows two 41 ms ticks
    // beyond the minute.
    for (std::size_t i = 1; i < shown_at.size(); ++i) {
        SCOPED_TRACE(i);
        const std::int64_t after_dismissal = shown_at[i] - dismissed_at[i - 1];
        EXPECT_GE(after_dismissal, 60000);
        EXPECT_LE(after_dismissal, 60000 + 2 * 41) << "the first failing tick after the minute shows it";
    }
    EXPECT_EQ(Application->ErrorBoxCount(), 4);
    // No save ever succeeded, so the photo count label was never written.
    EXPECT_EQ(session.Form().Label2->Caption(), "");
}

// A bright camera that goes away for a while and comes back.
class LostCamera : public host::Camera {
public:
    // The camera is away from 2000 ms up to 4000 ms. Otherwise it gives a 16×12 frame with three
    // bytes per pixel (576 bytes), all 0xFF, which is bright white.
    bool grab(std::int64_t now_ms, host::Frame& out) override {
        if (now_ms >= 2000 && now_ms < 4000) return false;
        out.width = 16;
        out.height = 12;
        out.bgr.assign(16 * 12 * 3, 0xFF);
        return true;
    }
    std::string describe() const override { return "lost camera"; }
};

TEST(ErrorBox, ALostCameraShowsOneBoxAndNoStalePhotos) {
    ProgramSession session([] { return std::make_unique<LostCamera>(); });
    TForm26& form = session.Form();
    win::Operator& person = session.Operator();
    person.Click("TrackBar1");
    person.PressKey(VK_END);  // every frame it delivers is a photo
    person.Click("Button1");
    // Waiting `2000 - NowMs` ends exactly where the camera goes, whatever time start-up took.
    person.Wait(2000 - session.Machine().NowMs());
    const int frames = form.FrameCount, photos = form.PhotoCount;
    EXPECT_GT(photos, 30);
    // Gone for two seconds: every tick fails at the clipboard, one box.
    person.Wait(1900);
    // One more frame is allowed, for a tick that lands on the edge of the gap.
    EXPECT_LE(form.FrameCount, frames + 1);
    EXPECT_LE(form.PhotoCount, photos + 1) << "the last frame is not saved again and again";
    EXPECT_EQ(Application->ErrorBoxCount(), 1);
    EXPECT_GT(Application->ReportCount(), 30);
    // Back: ticks go on as before.
    person.Wait(1000);
    EXPECT_GT(form.FrameCount, frames + 15);
    EXPECT_EQ(form.Label2->Caption(), std::to_string(form.PhotoCount));
    EXPECT_EQ(Application->ErrorBoxCount(), 1);
}

TEST(ErrorBox, TicksKeepFailingAndSucceedingBehindAnOpenBox) {
    ProgramSession session([] { return std::make_unique<LostCamera>(); });
    TForm26& form = session.Form();
    win::Operator& person = session.Operator();
    person.Click("TrackBar1");
    person.PressKey(VK_END);
    person.Click("Button1");
    // The person leaves the box open from before the camera goes until
    // after it is back.
    int frames_at_open = 0, frames_at_close = 0;
    // The box is held open until machine time 5000 ms. Opened near 1000 ms, it spans about 24 good
    // ticks before the loss and 24 after it, hence more than 40 frames.
    session.ErrorBoxes().OnShown = [&](TErrorBox&) {
        frames_at_open = form.FrameCount;
        while (session.Machine().NowMs() < 5000) Application->HandleMessage();
        frames_at_close = form.FrameCount;
        return true;
    };
    form.Button2->OnClick = [](TObject*) { throw Exception("Vérifiez la caméra"); };
    person.Wait(1000);
    person.Click("Button2");
    // The lost camera's failures behind the open box raise no second box, either while it is open
    // or after it closes.
    EXPECT_EQ(Application->ErrorBoxCount(), 1) << "failures behind the open box are not queued";
    EXPECT_GT(frames_at_close - frames_at_open, 40) << "the ticks before and after the loss did their work";
    EXPECT_EQ(form.Label2->Caption(), std::to_string(form.PhotoCount));
    const int photos = form.PhotoCount;
    person.Wait(500);
    EXPECT_GT(form.PhotoCount, photos + 5);
    EXPECT_EQ(Application->ErrorBoxCount(), 1);
}

// This builds a bare machine, error-box recorder and application without a session. The form's
// `OnCreate` throws inside `CreateForm`. The box takes the application's title as its caption, and
// the form is still made, becomes the main form and can be shown.
TEST(ErrorBox, AFailureWhileAFormIsCreatedIsShownAndCreationGoesOn) {
    win::Machine machine;
    ErrorBoxOperator boxes;
    TApplication app(nullptr);
    app.SetTitle("essai");
    struct TFailingForm : TForm {
        explicit TFailingForm(TComponent* AOwner) : TForm(AOwner) {
            SetBounds(0, 0, 100, 50);
            OnCreate = [](TObject*) { throw Exception("Caméra absente"); };
        }
    };
    TFailingForm* form = nullptr;
    app.CreateForm(form, "Form1");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(app.MainForm(), form);
    ASSERT_EQ(boxes.Seen().size(), 1u);
    EXPECT_EQ(boxes.Seen()[0].text, "Caméra absente.");
    EXPECT_EQ(boxes.Seen()[0].caption, "essai");
    form->Show();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

}  // namespace
