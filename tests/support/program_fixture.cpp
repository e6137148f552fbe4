#include "support/program_fixture.h"

#include "app/startup.h"
#include "platform/host/files.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/host_folders.h"
#include "platform/win/winuser.h"

#include <filesystem>

namespace testing_support {

TBitmap SolidFrame(int Width, int Height, TColor Color, TPixelFormat Format) {
    TBitmap frame(Width, Height, Format);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) frame.Canvas()->SetPixels(x, y, Color);
    return frame;
}

ProgramSession::ProgramSession(win::SystemOptions Options)
    : system_(std::make_unique<win::System>(Options)) {
    drive_c_ = host::make_temp_folder("fulgrenix-test-");
    std::filesystem::create_directories(drive_c_ + "/Users/test/Desktop");
    win::MountHostFolders(*system_, drive_c_, drive_c_ + "/Users/test/Desktop");
    try {
        StartProgram(SW_SHOWNORMAL);
    } catch (...) {
        host::remove_tree(drive_c_);
        throw;
    }
}

ProgramSession::~ProgramSession() {
    EndProgram();
    host::remove_tree(drive_c_);
}

std::string ProgramSession::HostPath(const std::string& WindowsPath) const {
    return system_->files.Resolve(WindowsPath).host;
}

void ProgramSession::PutOnClipboard(const TBitmap& Frame) { system_->clipboard.PutBitmapFromOtherProgram(Frame.Dib()); }

void ProgramSession::Click(TButton* Button) { SendMessageA(Button->Handle(), BM_CLICK, 0, 0); }

const std::vector<std::string>& ProgramSession::ErrorReports() const { return Application->ErrorReports(); }

}  // namespace testing_support
