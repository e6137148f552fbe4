#pragma once
// Forms and the application object: window creation, the message loop and
// the report of errors that leave event handlers.

#include "platform/vcl/Controls.h"
#include "platform/vcl/SysUtils.h"

#include <functional>
#include <string>
#include <vector>

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientWidth(int Value) { SetBounds(Left(), Top(), Value, Height()); }
    void SetClientHeight(int Value) { SetBounds(Left(), Top(), Width(), Value); }

    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }

    void Show();
    void Hide();
    // Closing the main form ends the program; any other form is hidden.
    void Close();

    TNotifyEvent OnCreate;
    // Runs OnCreate; a failure is reported and creation goes on.
    void DoCreate();

    // The control inside that has the focus, or had it last while the
    // form was active; the form gives it back when it is active again.
    TWinControl* ActiveControl() const;

    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

protected:
    HWND WindowParentHandle() override;
    void TextChanged() override;
    void ChildFocused(TWinControl* Control) override;

private:
    bool FDoubleBuffered = false;
    // A window handle rather than a pointer: it simply stops being valid
    // when the control goes.
    HWND FActiveHandle = nullptr;
};

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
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
    // Dispatches what is waiting, without waiting.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Every exception that leaves an event handler or a dispatched message
    // ends here.
    void HandleException(const std::exception& E);
    // How a report is shown; the default records it and writes it to the
    // standard error stream.
    std::function<void(const std::string& Message)> OnShowException;
    // The messages reported so far, oldest first.
    const std::vector<std::string>& ErrorReports() const { return FErrorReports; }

private:
    bool ProcessMessage(MSG& Msg, bool Wait);

    std::string FTitle;
    HWND FHandle = nullptr;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    std::vector<std::string> FErrorReports;
};

extern TApplication* Application;
