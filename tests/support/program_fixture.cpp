/*
 * Sets up an emulated machine for each session, mounts a fresh temporary host folder as drive C,
 * starts the program through the launcher, and on destruction ends the program before deleting
 * that folder. Start runs the set-up steps in a fixed order after the constructors create the
 * machine. The helpers read pixels from a window's surface, let another program fill the
 * clipboard, click controls by name and spin the clock until the program has counted a given
 * number of frames.
 */
#include "support/program_fixture.h"

#include "app/launch.h"
#include "app/startup.h"
#include "platform/host/files.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/host_folders.h"
#include "platform/vcl/Locator.h"
#include "platform/win/painting.h"
#include "platform/win/winuser.h"

#include <stdexcept>
#include <filesystem>

namespace testing_support {
TBitmap SolidFrame(int Width, int Height, TColor Color, TPixelFormat Format) {
    TBitmap frame(Width, Height, Format);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) frame.Canvas()->SetPixels(x, y, Color);
    return frame;
}

ProgramSession::ProgramSession(win::SystemOptions Options) : machine_(std::make_unique<win::Machine>(Options)) {
    Start();
}

ProgramSession::ProgramSession(win::CaptureDrivers::Opener OpenCamera, win::SystemOptions Options, int ShowCommand)
    : show_command_(ShowCommand), machine_(std::make_unique<win::Machine>(Options)) {
    // The camera is installed before Start so the program finds it when it connects at start-up.
    Machine().InstallCamera("test camera", std::move(OpenCamera));
    Start();
}

void ProgramSession::Start() {
    // Beep recording begins before the launch, so tones played while starting are kept too.
    tones_ = &machine_->RecordBeeps();
    drive_c_ = host::make_temp_folder("fulgrenix-test-");
    std::filesystem::create_directories(drive_c_ + "/Users/test/Desktop");
    Machine().MountHostFolders(drive_c_, drive_c_ + "/Users/test/Desktop");
    // The box operator exists before the launch, so an error box opened during start-up is
    // answered instead of holding the launch.
    error_boxes_ = std::make_unique<ErrorBoxOperator>();
    try {
        // The program starts as the loader starts it in main().
        std::string why;
        if (!LaunchProgram(*machine_, show_command_, why)) throw std::runtime_error(why);
        operator_ = machine_->Hands(ControlLocator());
    } catch (...) {
        host::remove_tree(drive_c_);
        throw;
    }
}

ProgramSession::~ProgramSession() {
    // The program is ended while drive C still exists; the folder goes only afterwards.
    EndProgram();
    host::remove_tree(drive_c_);
}

std::string ProgramSession::HostPath(const std::string& WindowsPath) const {
    return machine_->Storage().HostPath(WindowsPath);
}

COLORREF ProgramSession::Pixel(const TControl* Control, int X, int Y) {
    // Waiting repaints run first, so the surface holds the latest drawing.
    machine_->RunUntilIdle();
    const TControl* top = Control;
    while (top->Parent() != nullptr) top = top->Parent();
    const auto* window = dynamic_cast<const TWinControl*>(top);
    if (window == nullptr || !window->HandleAllocated()) return win::CLR_INVALID;
    const win::Dib* surface = win::WindowSurface(const_cast<TWinControl*>(window)->Handle());
    if (surface == nullptr) return win::CLR_INVALID;
    // X and Y are relative to the control, so its bounds within the top-level window offset them.
    const TRect at = Control->BoundsInTopLevel();
    return win::GetDibPixel(*surface, at.left + X, at.top + Y);
}

void ProgramSession::PutOnClipboard(const TBitmap& Frame) { machine_->AnotherProgram().CopyToClipboard(Frame.Dib()); }

void ProgramSession::Click(TControl* Control) { operator_->Click(Control->Name()); }

std::int64_t ProgramSession::RunFrames(int Count) {
    win::Machine& machine = *machine_;
    const int target = Form26->FrameCount + Count;
    // A program that never gets back to its ticks fails the test, not hangs it.
    const std::int64_t give_up = machine.NowMs() + 41 * Count + 600000;
    switch (machine.SpinUntil([&] { return Form26->FrameCount >= target; }, give_up)) {
        case win::MessagePump::Spin::Done: return machine.NowMs();
        case win::MessagePump::Spin::GaveUp: throw std::logic_error("the frames did not come");
        // Stalled means nothing could still advance the frame count, which the throw below
        // reports; Done returns the clock at the frame that reached the target.
        case win::MessagePump::Spin::Stalled: break;
    }
    throw std::logic_error("no frame can come: detection is stopped");
}

std::vector<std::string> ProgramSession::ErrorReports() const { return Application->ErrorReports(); }

}  // namespace testing_support
