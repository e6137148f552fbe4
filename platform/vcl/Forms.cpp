#include "platform/vcl/Forms.h"

#include "platform/win/system.h"
#include "platform/win/winuser.h"

#include <iostream>

TApplication* Application = nullptr;

void HandleDispatchException(const std::exception& E) {
    if (Application != nullptr)
        Application->HandleException(E);
    else
        std::cerr << E.what() << '\n';
}

// ---- TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) { SetVisible(false); }

TForm::~TForm() {
    // The controls refer to the form as their parent: they go first.
    DestroyComponents();
}

HWND TForm::WindowParentHandle() {
    // Top-level forms are owned by the application window, as on the desktop.
    return Application != nullptr ? Application->Handle() : nullptr;
}

void TForm::TextChanged() {
    if (HandleAllocated()) SetWindowTextA(Handle(), Caption().c_str());
}

void TForm::Show() {
    SetVisible(true);
    ShowWindow(Handle(), SW_SHOWNORMAL);
}

void TForm::Hide() {
    SetVisible(false);
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

void TForm::Close() {
    if (Application != nullptr && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::DoCreate() {
    try {
        if (OnCreate) OnCreate(this);
    } catch (const std::exception& E) {
        HandleDispatchException(E);
    }
}

TWinControl* TForm::ActiveControl() const {
    if (FActiveHandle == nullptr || !IsWindow(FActiveHandle)) return nullptr;
    return reinterpret_cast<TWinControl*>(GetWindowLongPtrA(FActiveHandle, GWLP_USERDATA));
}

void TForm::ChildFocused(TWinControl* Control) { FActiveHandle = Control->Handle(); }

LRESULT TForm::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case WM_CLOSE:
            Close();
            return 0;
        case WM_SETFOCUS: {
            // The form passes the keyboard on to its active control, or to
            // the first one in tab order.
            TWinControl* next = ActiveControl();
            if (next == nullptr || !next->CanFocus()) next = FindNextControl(nullptr, true, true);
            if (next != nullptr) next->SetFocus();
            return 0;
        }
        default:
            return TWinControl::WndProc(Msg, WParam, LParam);
    }
}

// ---- TApplication

namespace {

LRESULT ApplicationWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return DefWindowProcA(Wnd, Msg, WParam, LParam);
}

}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
    Application = this;
    WNDCLASSA wc;
    wc.lpfnWndProc = &ApplicationWndProc;
    wc.lpszClassName = "TApplication";
    RegisterClassA(&wc);
    FHandle = CreateWindowExA(0, "TApplication", "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                              nullptr, nullptr, nullptr, nullptr);
    OnShowException = [this](const std::string& Message) {
        FErrorReports.push_back(Message);
        std::cerr << FTitle << ": " << Message << '\n';
    };
}

TApplication::~TApplication() {
    // Forms go newest first, while the application window still exists.
    DestroyComponents();
    if (win::System::HasCurrent() && IsWindow(FHandle)) DestroyWindow(FHandle);
    if (Application == this) Application = nullptr;
}

void TApplication::SetTitle(const std::string& Value) {
    FTitle = Value;
    SetWindowTextA(FHandle, FTitle.c_str());
}

bool TApplication::ProcessMessage(MSG& Msg, bool Wait) {
    if (Wait) {
        if (!GetMessageA(&Msg, nullptr, 0, 0)) {
            FTerminated = true;
            return true;
        }
    } else {
        if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
        if (Msg.message == WM_QUIT) {
            FTerminated = true;
            return true;
        }
    }
    try {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    } catch (const std::exception& E) {
        HandleException(E);
    }
    return true;
}

void TApplication::HandleMessage() {
    MSG msg;
    ProcessMessage(msg, true);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (!FTerminated && ProcessMessage(msg, false)) {
    }
}

void TApplication::Run() {
    while (!FTerminated) HandleMessage();
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(const std::exception& E) {
    // A drag or a held button does not outlive the failure.
    if (const HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
    const auto* e = dynamic_cast<const Exception*>(&E);
    const std::string message = e != nullptr ? e->Message() : std::string(E.what());
    if (OnShowException) OnShowException(message);
}
