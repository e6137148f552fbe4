#pragma once
// A fresh emulated session on the virtual clock with the program started as
// main() starts it, for tests and benchmarks.

#include "app/Unit26.h"
#include "tools/error_box_operator.h"
#include "platform/host/audio.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/machine.h"
#include "platform/win/operator.h"
#include "platform/win/capture_drivers.h"
#include "platform/win/clipboard.h"
#include "platform/win/clock.h"
#include "platform/win/files.h"
#include "platform/win/input.h"
#include "platform/win/registry.h"
#include "platform/win/sound.h"
#include "platform/win/system_options.h"
#include "platform/win/timer_table.h"

#include <memory>
#include <string>

namespace testing_support {

// A frame filled with one colour.
TBitmap SolidFrame(int Width, int Height, TColor Color, TPixelFormat Format = pf24bit);

class ProgramSession {
public:
    explicit ProgramSession(win::SystemOptions Options = {});
    // A session whose capture driver 0 is the camera `OpenCamera` makes; the
    // program connects it at start-up.
    explicit ProgramSession(win::CaptureDrivers::Opener OpenCamera, win::SystemOptions Options = {},
                            int ShowCommand = SW_SHOWNORMAL);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    win::Machine& Machine() { return *machine_; }
    TForm26& Form() { return *Form26; }

    // Another program copies this picture onto the clipboard.
    void PutOnClipboard(const TBitmap& Frame);
    // The person at the program's mouse and keyboard.
    win::Operator& Operator() { return *operator_; }
    // A click at the centre of a control, as the user gives it.
    void Click(TControl* Control);
    void RunFor(std::int64_t Ms) { machine_->RunFor(Ms); }
    // Runs until `Count` more frames have been fetched (failed ticks that
    // got their frame count too); returns the clock at the last of them.
    std::int64_t RunFrames(int Count);
    // The same with `Frame` on the clipboard first, as the camera's picture.
    std::int64_t RunFrames(int Count, const TBitmap& Frame) {
        PutOnClipboard(Frame);
        return RunFrames(Count);
    }
    // Every failure reported (the most recent ones), shown in a box or not.
    std::vector<std::string> ErrorReports() const;
    // The error boxes that opened, as the operator read them before
    // pressing OK.
    ErrorBoxOperator& ErrorBoxes() { return *error_boxes_; }
    // Every tone the session's Beep calls played, by the session clock. The
    // recorder is the session's sound output until a test installs another.
    const host::ToneRecorder& Tones() const { return *tones_; }

    // Drive C is a fresh temporary folder, removed at the end, holding the
    // desktop that the registry's "Desktop" value names.
    static constexpr const char* Desktop = "C:\\Users\\test\\Desktop";
    const std::string& DriveCFolder() const { return drive_c_; }

    // A pixel of what the window that holds `Control` shows, at a point of
    // the control's own area, once the waiting repaints are done.
    COLORREF Pixel(const TControl* Control, int X, int Y);
    // The host path of a path on the session's drives.
    std::string HostPath(const std::string& WindowsPath) const;

private:
    // Binds the capture library and starts the program, as main() does.
    void Start();

    int show_command_ = SW_SHOWNORMAL;
    const host::ToneRecorder* tones_ = nullptr;
    std::unique_ptr<win::Machine> machine_;
    std::string drive_c_;
    std::unique_ptr<win::Operator> operator_;
    std::unique_ptr<ErrorBoxOperator> error_boxes_;
};

}  // namespace testing_support
