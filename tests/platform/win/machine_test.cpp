// A machine without a host, as tests and scripted runs work it: its clock,
// the beeps it records, another program on its desktop.

#include "platform/host/audio.h"
#include "platform/host/files.h"
#include "platform/win/errors.h"
#include "platform/win/files_calls.h"
#include "platform/win/gdi.h"
#include "platform/win/machine.h"
#include "platform/win/sound_calls.h"
#include "platform/win/clock.h"
#include "platform/win/clipboard.h"
#include "platform/win/clock.h"
#include "platform/win/files.h"
#include "platform/win/sound.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Machine, WithoutAHostItIsSilentOnTheVirtualClockAndItsScreenIsAsAsked) {
    // The options set the screen size and dpi; only the width and height are checked below.
    win::SystemOptions options;
    options.screen_width = 800;
    options.screen_height = 600;
    options.dpi = 120;
    win::Machine machine(options);
    // Constructing the machine makes it the current one that the plain API calls act on.
    EXPECT_TRUE(machine.IsCurrent());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    EXPECT_EQ(machine.SystemClock().Kind(), win::ClockKind::Virtual);
    // With no sound output, Beep reports failure but still moves the virtual clock by its 100 ms,
    // so NowMs goes from 0 to 100.
    EXPECT_FALSE(Beep(550, 100)) << "nothing can be heard";
    EXPECT_EQ(machine.NowMs(), 100) << "the beep holds the thread for its length all the same";
}

TEST(Machine, RecordsEveryBeepByItsClockUntilAnotherOutputComes) {
    win::Machine machine;
    // The recorder belongs to the machine; the test keeps only a reference to it.
    const host::ToneRecorder& beeps = machine.RecordBeeps();
    // The clock is at 250, so the first tone starts there; it lasts 100 ms, so the second starts
    // at 350.
    machine.RunFor(250);
    EXPECT_TRUE(Beep(550, 100));
    EXPECT_TRUE(Beep(880, 40));
    ASSERT_EQ(beeps.tones().size(), 2u);
    EXPECT_EQ(beeps.tones()[0].frequency_hz, 550);
    EXPECT_EQ(beeps.tones()[0].start_ms, 250);
    EXPECT_EQ(beeps.tones()[0].length_ms, 100);
    EXPECT_EQ(beeps.tones()[1].frequency_hz, 880);
    EXPECT_EQ(beeps.tones()[1].start_ms, 350);

    EXPECT_EQ(&machine.RecordBeeps(), &beeps) << "asked again, the same record goes on";
    // A null output replaces the recorder, so the next beep leaves the record at two tones.
    machine.SetSoundOutput(nullptr);
    Beep(550, 100);
    EXPECT_EQ(beeps.tones().size(), 2u);
}

TEST(Machine, SpinningStopsWhenTheConditionHoldsOrAtTheGiveUpTime) {
    win::Machine machine;
    // A thread timer with no window and no procedure, firing every 300 ms.
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, nullptr);
    ASSERT_NE(timer, 0u);
    // A thread timer without a procedure comes as a message; the loop
    // dispatches it to nobody, so only time tells it has come.
    EXPECT_EQ(machine.SpinUntil([&] { return machine.NowMs() >= 600; }, 10000), win::MessagePump::Spin::Done);
    EXPECT_GE(machine.NowMs(), 600);
    EXPECT_LT(machine.NowMs(), 1000);
    // The timer keeps time moving, so the spin reaches its give-up moment and reports GaveUp.
    EXPECT_EQ(machine.SpinUntil([] { return false; }, machine.NowMs() + 1000), win::MessagePump::Spin::GaveUp);
    KillTimer(nullptr, timer);
    // With the timer gone nothing can move the clock, so the spin reports Stalled at once instead
    // of waiting out the second.
    EXPECT_EQ(machine.SpinUntil([] { return false; }, machine.NowMs() + 1000), win::MessagePump::Spin::Stalled)
        << "with no timer left nothing can ever change";
    EXPECT_FALSE(machine.QuitReceived());
    // PostQuitMessage only queues the quit; QuitReceived turns true once RunUntilIdle has drained
    // the queue.
    PostQuitMessage(3);
    machine.RunUntilIdle();
    EXPECT_TRUE(machine.QuitReceived());
}

TEST(Machine, AnotherProgramHoldsTheClipboardAndFilesAndCopiesOntoTheClipboard) {
    win::Machine machine;
    win::OtherProgram other = machine.AnotherProgram();
    other.CopyTextToClipboard("de l'autre");
    EXPECT_EQ(other.ClipboardText(), "de l'autre");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    // Copying a 4 x 3, 24-bit picture replaces the text and makes CF_BITMAP available.
    other.CopyToClipboard(win::Dib::Make(4, 3, 24));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard must be open to read it; the HBITMAP is mapped back to its Dib to check the
    // size.
    const win::Dib* picture = win::emulation::GetDibOfBitmap(reinterpret_cast<HBITMAP>(GetClipboardData(CF_BITMAP)));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 4);
    EXPECT_EQ(picture->height, 3);
    ASSERT_TRUE(CloseClipboard());

    // While the other program holds the clipboard open, this program's OpenClipboard fails.
    other.HoldClipboardOpen(true);
    EXPECT_FALSE(OpenClipboard(nullptr));
    other.HoldClipboardOpen(false);
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();

    // The temporary host folder is mapped as drive C, so the emulated path lands inside it.
    const std::string root = host::make_temp_folder("fulgrenix-machine-");
    machine.Storage().MapDrive('C', root);
    // A file the other program holds open cannot be created for writing; the failure is
    // ERROR_SHARING_VIOLATION.
    other.HoldFileOpen("C:\\theirs.jpeg", true);
    EXPECT_EQ(CreateFileA("C:\\theirs.jpeg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    other.HoldFileOpen("C:\\theirs.jpeg", false);
    // Once the other program lets go, CREATE_ALWAYS succeeds on the same path.
    const HANDLE mine =
        CreateFileA("C:\\theirs.jpeg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(mine, INVALID_HANDLE_VALUE);
    CloseHandle(mine);
    // The host folder is removed after the handle is closed.
    host::remove_tree(root);
}

}  // namespace
