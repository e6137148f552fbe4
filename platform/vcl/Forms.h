#pragma once
// Forms and the application object: window creation, the message loop and
// the report of errors that leave event handlers.

#include "platform/vcl/Controls.h"
#include "platform/vcl/SysUtils.h"

#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

class TButton;
class TTimer;

enum class TFormBorderStyle { bsSizeable, bsSingle, bsDialog, bsToolWindow };

enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize };
using enum TBorderIcon;

enum class TPosition { poDesigned, poScreenCenter };
using enum TPosition;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// A top-level window. Its Left and Top are the outer corner on the screen;
// its Width and Height are the client area's.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }

    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value) { FBorderStyle = Value; }
    void SetBorderIcons(std::initializer_list<TBorderIcon> Icons);
    bool HasBorderIcon(TBorderIcon Icon) const { return FBorderIcons.count(Icon) != 0; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    // The 32-bit images of the window's icon, by size.
    void SetIcon(HICON Value);

    void Show();
    void Hide();
    // Closing the main form ends the program; any other form is hidden.
    void Close();
    // Shows the form with the program's other windows disabled, until a
    // button or the close box sets a modal result; returns it. `AfterShow`
    // runs once the form is on screen, before its loop.
    int ShowModal(const std::function<void()>& AfterShow = {});
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    bool Modal() const { return FModal; }

    TNotifyEvent OnCreate;
    // Fits the layout to the screen's density, then runs OnCreate; a
    // failure is reported and creation goes on.
    void DoCreate();
    // The screen's density scaling: the window font first by dpi / 96,
    // then every position and size by its measured text height / 13.
    void ScaleToDensity(int Dpi);

    // The control inside that has the focus, or had it last while the
    // form was active; the form gives it back when it is active again.
    TWinControl* ActiveControl() const;
    // The button Enter presses when the focus is on no button, and the one
    // Escape presses.
    TButton* DefaultButton() const;
    TButton* CancelButton() const;

    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

protected:
    HWND WindowParentHandle() override;
    DWORD WindowStyle() const override;
    DWORD WindowExStyle() const override;
    RECT WindowRectOf(int ALeft, int ATop, int AWidth, int AHeight) const override;
    void TextChanged() override;
    void ChildFocused(TWinControl* Control) override;
    // Composes the invalid part of the client area off-screen and hands it
    // over in one step.
    void PaintWindow();
    // Whether Area lies inside a control that paints all of its own area,
    // so the form's colour under it would be painted over at once.
    bool InsideOpaqueControl(const TRect& Area) const;

private:
    bool FDoubleBuffered = false;
    bool FShownOnce = false;
    bool FModal = false;
    int FModalResult = mrNone;
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    std::set<TBorderIcon> FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDesigned;
    HICON FIcon = nullptr;
    // A window handle rather than a pointer: it simply stops being valid
    // when the control goes.
    HWND FActiveHandle = nullptr;
};

class TErrorBox;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
    HICON Icon() const { return FIcon; }
    // The application window's icon too: the windows without one of their
    // own that it owns show it.
    void SetIcon(HICON Value);
    // The application window: zero-sized, it stands for the program on the
    // taskbar and carries the title.
    HWND Handle() const { return FHandle; }

    TForm* MainForm() const { return FMainForm; }

    // Makes a form owned by the application; the first one becomes the
    // main form. The reference is set before the form's OnCreate runs.
    template <class T>
    void CreateForm(T*& Reference, const std::string& Name) {
        Reference = TComponent::Create<T>(this, Name);
        if (FMainForm == nullptr) FMainForm = Reference;
        Reference->DoCreate();
    }

    // The message loop: until the quit request arrives.
    void Run();
    // Takes and dispatches one message, waiting for one if none is there.
    void HandleMessage();
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Every exception that leaves an event handler or a dispatched message
    // ends here and is shown in an error box: one box at a time, and
    // reports raised while one is open are dropped rather than queued.
    void HandleException(const std::exception& E);
    // A timer's tick failed, or ran to its end. After a box that a failing
    // tick raised has been dismissed, that timer's later failures show a
    // box again only a minute after the dismissal, until one of its ticks
    // has run to its end: a failure that goes on is not forgotten, and
    // boxes do not pile up.
    static constexpr DWORD kRepeatedFailureShownEveryMs = 60000;
    void HandleTimerException(const std::exception& E, const TTimer* Timer);
    void TimerTickSucceeded(const TTimer* Timer);

    // The text a box shows for a message: a full stop added after a last
    // character above '.'.
    static std::string ErrorBoxText(const std::string& Message);
    // The error box on screen, or nullptr.
    TErrorBox* OpenErrorBox() const { return FOpenBox; }
    // Told once a box is on screen, before its loop runs (a watching
    // operator or test reads it here, and may dismiss it).
    std::function<void(TErrorBox& Box)> OnErrorBoxShown;

    // The most recent reports (at most kReportsKept), oldest first, and how
    // many there were in all, shown or held back.
    static constexpr std::size_t kReportsKept = 64;
    std::vector<std::string> ErrorReports() const { return {FReports.begin(), FReports.end()}; }
    long long ReportCount() const { return FReportCount; }
    // How many error boxes have opened.
    long long ErrorBoxCount() const { return FBoxCount; }

private:
    void Report(const std::string& Message);
    // Shows the box and runs it to its end; false when one was already open.
    bool ShowErrorBox(const std::string& Message);

    std::string FTitle;
    HWND FHandle = nullptr;
    HICON FIcon = nullptr;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    TErrorBox* FOpenBox = nullptr;
    // Timers whose failures are held back, with when their box was dismissed.
    std::map<const TTimer*, DWORD> FHeldBack;
    std::deque<std::string> FReports;
    long long FReportCount = 0;
    long long FBoxCount = 0;
};

extern TApplication* Application;

// A watcher of every error box that any application shows while no
// OnErrorBoxShown of its own is set: the desk's operator in tests and
// scripted runs. Empty to stop watching.
void SetErrorBoxWatcher(std::function<void(TErrorBox& Box)> Watcher);
