#include "support/program_fixture.h"

#include "app/startup.h"
#include "capture/camera_link.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/winuser.h"

#include <stdexcept>

namespace testing_support {

TBitmap SolidFrame(int Width, int Height, TColor Color, TPixelFormat Format) {
    TBitmap frame(Width, Height, Format);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) frame.Canvas()->SetPixels(x, y, Color);
    return frame;
}

ProgramSession::ProgramSession(win::SystemOptions Options)
    : system_(std::make_unique<win::System>(Options)) {
    Start();
}

ProgramSession::ProgramSession(win::CaptureDrivers::Opener OpenCamera, win::SystemOptions Options)
    : system_(std::make_unique<win::System>(Options)) {
    system_->capture_drivers.Add("test camera", std::move(OpenCamera));
    Start();
}

void ProgramSession::Start() {
    std::string why;
    if (!BindCaptureLibrary(why)) throw std::runtime_error(why);
    StartProgram(SW_SHOWNORMAL);
}

ProgramSession::~ProgramSession() { EndProgram(); }

void ProgramSession::PutOnClipboard(const TBitmap& Frame) { system_->clipboard.PutBitmapFromOtherProgram(Frame.Dib()); }

void ProgramSession::Click(TButton* Button) { SendMessageA(Button->Handle(), BM_CLICK, 0, 0); }

const std::vector<std::string>& ProgramSession::ErrorReports() const { return Application->ErrorReports(); }

}  // namespace testing_support
