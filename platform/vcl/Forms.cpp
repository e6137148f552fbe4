#include "platform/vcl/Forms.h"

#include "platform/vcl/ErrorBox.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/frame.h"
#include "platform/win/input_calls.h"
#include "platform/win/winuser.h"

#include <algorithm>
#include <iostream>

TApplication* Application = nullptr;

namespace {
std::function<void(TErrorBox&)> g_error_box_watcher;
}

void SetErrorBoxWatcher(std::function<void(TErrorBox& Box)> Watcher) { g_error_box_watcher = std::move(Watcher); }

void HandleDispatchException(const std::exception& E) {
    // Without an application there is no box to show it in.
    if (Application != nullptr)
        Application->HandleException(E);
    else
        std::cerr << E.what() << '\n';
}

// ---- TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetVisible(false);
    // The desktop's default for windows: the classic 8-point face.
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(11);
    SetParentFont(false);
}

TForm::~TForm() {
    // The controls refer to the form as their parent: they go first.
    DestroyComponents();
}

HWND TForm::WindowParentHandle() {
    // Top-level forms are owned by the application window, as on the desktop.
    return Application != nullptr ? Application->Handle() : nullptr;
}

DWORD TForm::WindowStyle() const {
    DWORD style = WS_CAPTION;
    if (HasBorderIcon(biSystemMenu)) style |= WS_SYSMENU;
    if (FBorderStyle != TFormBorderStyle::bsToolWindow && FBorderStyle != TFormBorderStyle::bsDialog) {
        if (HasBorderIcon(biMinimize)) style |= WS_MINIMIZEBOX;
        if (HasBorderIcon(biMaximize)) style |= WS_MAXIMIZEBOX;
    }
    if (FBorderStyle == TFormBorderStyle::bsSizeable) style |= WS_THICKFRAME;
    if (!Enabled()) style |= WS_DISABLED;
    return style;
}

DWORD TForm::WindowExStyle() const {
    if (FBorderStyle == TFormBorderStyle::bsToolWindow) return WS_EX_TOOLWINDOW;
    if (FBorderStyle == TFormBorderStyle::bsDialog) return WS_EX_DLGMODALFRAME;
    return 0;
}

RECT TForm::WindowRectOf(int ALeft, int ATop, int AWidth, int AHeight) const {
    const win::FrameMetrics m = win::FrameOf(WindowStyle(), WindowExStyle());
    return RECT{ALeft + m.left, ATop + m.top, ALeft + m.left + AWidth, ATop + m.top + AHeight};
}

void TForm::SetBorderIcons(std::initializer_list<TBorderIcon> Icons) { FBorderIcons = Icons; }

void TForm::SetIcon(HICON Value) {
    FIcon = Value;
    if (HandleAllocated()) win::SetWindowSmallIcon(Handle(), FIcon);
}

void TForm::TextChanged() {
    if (HandleAllocated()) SetWindowTextA(Handle(), Caption().c_str());
}

void TForm::Show() {
    SetVisible(true);
    const HWND h = Handle();
    if (FIcon != nullptr) win::SetWindowSmallIcon(h, FIcon);
    if (!FShownOnce && FPosition == poScreenCenter) {
        // Centred at the first showing, outer size, never off the top-left.
        const win::FrameMetrics m = win::FrameOf(WindowStyle(), WindowExStyle());
        const int outer_w = Width() + m.left + m.right, outer_h = Height() + m.top + m.bottom;
        SetBounds(std::max(0, (GetSystemMetrics(SM_CXSCREEN) - outer_w) / 2),
                  std::max(0, (GetSystemMetrics(SM_CYSCREEN) - outer_h) / 2), Width(), Height());
    }
    FShownOnce = true;
    if (IsWindowVisible(h)) {
        // Already there: brought to the front and activated.
        SetActiveWindow(h);
        return;
    }
    ShowWindow(h, SW_SHOWNORMAL);
}

void TForm::Hide() {
    SetVisible(false);
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

void TForm::Close() {
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    if (Application != nullptr && Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

namespace {

BOOL CollectWindow(HWND Wnd, LPARAM List) {
    reinterpret_cast<std::vector<HWND>*>(List)->push_back(Wnd);
    return TRUE;
}

}  // namespace

int TForm::ShowModal(const std::function<void()>& AfterShow) {
    // Every other visible window of the program takes no input meanwhile.
    std::vector<HWND> top_level, disabled;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&top_level));
    for (HWND h : top_level) {
        if (IsWindowVisible(h) && IsWindowEnabled(h) && h != Handle()) {
            disabled.push_back(h);
            EnableWindow(h, FALSE);
        }
    }
    const HWND was_active = GetActiveWindow();
    const HWND had_focus = GetFocus();
    FModal = true;
    FModalResult = mrNone;
    Show();
    if (AfterShow) AfterShow();
    while (FModalResult == mrNone && Application != nullptr && !Application->Terminated() && IsWindow(Handle()))
        Application->HandleMessage();
    FModal = false;
    for (HWND h : disabled)
        if (IsWindow(h)) EnableWindow(h, TRUE);
    Hide();
    // The window that was active is active again, the focus where it was.
    if (was_active != nullptr && IsWindow(was_active) && IsWindowVisible(was_active)) SetActiveWindow(was_active);
    if (had_focus != nullptr && IsWindow(had_focus) && IsWindowVisible(had_focus) && IsWindowEnabled(had_focus))
        ::SetFocus(had_focus);
    return FModalResult;
}

namespace {

// Every font of its own in the tree, by the density.
void ScaleFonts(TControl* Control, int Dpi) {
    if (!Control->ParentFont()) Control->Font()->SetHeight(MulDiv(Control->Font()->Height(), Dpi, 96));
    if (auto* windowed = dynamic_cast<TWinControl*>(Control))
        for (TControl* child : windowed->Controls()) ScaleFonts(child, Dpi);
}

}  // namespace

void TForm::ScaleToDensity(int Dpi) {
    if (Dpi == 96) return;
    ScaleFonts(this, Dpi);
    const int measured = Font()->Handle().Height();
    if (measured != 13) ScaleBy(measured, 13);
}

void TForm::DoCreate() {
    ScaleToDensity(static_cast<int>(GetDpiForSystem()));
    // The window has its icon in every start, also one that never calls Show.
    if (FIcon != nullptr) win::SetWindowSmallIcon(Handle(), FIcon);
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

TButton* TForm::DefaultButton() const {
    for (TWinControl* c : TabOrderList())
        if (auto* button = dynamic_cast<TButton*>(c); button != nullptr && button->Default() && button->CanFocus())
            return button;
    return nullptr;
}

TButton* TForm::CancelButton() const {
    for (TWinControl* c : TabOrderList())
        if (auto* button = dynamic_cast<TButton*>(c); button != nullptr && button->Cancel() && button->CanFocus())
            return button;
    return nullptr;
}

void TForm::ChildFocused(TWinControl* Control) {
    const HWND before = FActiveHandle;
    FActiveHandle = Control->Handle();
    // The default frame follows the focus between buttons.
    if (before != FActiveHandle)
        if (TButton* button = DefaultButton()) button->Invalidate();
}

bool TForm::InsideOpaqueControl(const TRect& Area) const {
    for (const TControl* c : Controls()) {
        if (!c->Visible() || !c->Opaque()) continue;
        const TRect b = c->BoundsRect();
        if (b.left <= Area.left && b.top <= Area.top && b.right >= Area.right && b.bottom >= Area.bottom) return true;
    }
    return false;
}

void TForm::PaintWindow() {
    PAINTSTRUCT ps;
    BeginPaint(Handle(), &ps);
    win::Dib* surface = win::IsEmptyRect(ps.rcPaint) ? nullptr : win::PaintSurface(Handle());
    if (surface != nullptr) {
        // The window's own picture: what is composed here is what it shows.
        TCanvas canvas(*surface);
        // Each piece on its own, so a tick that changes a few controls
        // redraws those and not the space between them.
        for (const RECT& area : ps.rects) {
            canvas.SetOrigin(POINT{0, 0});
            canvas.Brush.Color = Color();
            canvas.Brush.Style = bsSolid;
            canvas.SetClip(area);
            if (!InsideOpaqueControl(area)) canvas.FillRect(area);
            PaintTree(canvas, area);
            win::PresentPaint(Handle(), area);
        }
    }
    EndPaint(Handle(), &ps);
}

LRESULT TForm::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case WM_PAINT: PaintWindow(); return 0;
        case WM_CLOSE: Close(); return 0;
        case WM_MOVE: {
            // The window was moved (by the user, or by the program through
            // SetBounds): Left and Top follow its outer corner.
            const win::FrameMetrics m = win::FrameOf(WindowStyle(), WindowExStyle());
            TControl::SetBounds(GET_X_LPARAM(LParam) - m.left, GET_Y_LPARAM(LParam) - m.top, Width(), Height());
            return 0;
        }
        case WM_SIZE:
            TControl::SetBounds(Left(), Top(), LOWORD(static_cast<std::uintptr_t>(LParam)),
                                HIWORD(static_cast<std::uintptr_t>(LParam)));
            InvalidateRect(Handle(), nullptr, FALSE);
            return 0;
        case WM_ACTIVATE:
            // The title bar shows the change; the default frame may too.
            return 0;
        case WM_KEYDOWN:
            // Enter presses the default button when the focus is on none.
            if (WParam == VK_RETURN) {
                if (TButton* button = DefaultButton()) button->Click();
                return 0;
            }
            if (WParam == VK_ESCAPE) {
                if (TButton* button = CancelButton()) button->Click();
                return 0;
            }
            break;
        case WM_SETFOCUS: {
            // The form passes the keyboard on to its active control, or to
            // the first one in tab order.
            TWinControl* next = ActiveControl();
            if (next == nullptr || !next->CanFocus()) next = FindNextControl(nullptr, true, true);
            if (next != nullptr) next->SetFocus();
            return 0;
        }
        default: break;
    }
    return TWinControl::WndProc(Msg, WParam, LParam);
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
}

TApplication::~TApplication() {
    // Forms go newest first, while the application window still exists.
    DestroyComponents();
    if (IsWindow(FHandle)) DestroyWindow(FHandle);
    if (Application == this) Application = nullptr;
}

void TApplication::SetIcon(HICON Value) {
    FIcon = Value;
    win::SetWindowSmallIcon(FHandle, FIcon);
}

void TApplication::SetTitle(const std::string& Value) {
    FTitle = Value;
    SetWindowTextA(FHandle, FTitle.c_str());
}

void TApplication::HandleMessage() {
    MSG Msg;
    if (!GetMessageA(&Msg, nullptr, 0, 0)) {
        FTerminated = true;
        return;
    }
    try {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    } catch (const std::exception& E) {
        HandleException(E);
    }
}

void TApplication::Run() {
    while (!FTerminated) HandleMessage();
}

void TApplication::Terminate() { PostQuitMessage(0); }

std::string TApplication::ErrorBoxText(const std::string& Message) {
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') return Message + ".";
    return Message;
}

void TApplication::Report(const std::string& Message) {
    ++FReportCount;
    FReports.push_back(Message);
    if (FReports.size() > kReportsKept) FReports.pop_front();
}

bool TApplication::ShowErrorBox(const std::string& Message) {
    // A drag or a held button does not outlive the failure.
    if (const HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
    if (FOpenBox != nullptr || FTerminated) return false;
    // Owned by the program's active window, else by the application window.
    HWND owner = GetActiveWindow();
    if (owner == nullptr || GetWindowLongPtrA(owner, GWLP_USERDATA) == 0) owner = FHandle;
    TErrorBox* box = Create<TErrorBox>(this, "", owner, FTitle.substr(0, 255), ErrorBoxText(Message));
    FOpenBox = box;
    ++FBoxCount;
    box->ShowModal([this, box] {
        if (OnErrorBoxShown)
            OnErrorBoxShown(*box);
        else if (g_error_box_watcher)
            g_error_box_watcher(*box);
    });
    FOpenBox = nullptr;
    RemoveComponent(box);
    return true;
}

void TApplication::HandleException(const std::exception& E) {
    const auto* e = dynamic_cast<const Exception*>(&E);
    const std::string message = e != nullptr ? e->Message() : std::string(E.what());
    Report(message);
    ShowErrorBox(message);
}

void TApplication::HandleTimerException(const std::exception& E, const TTimer* Timer) {
    const auto* e = dynamic_cast<const Exception*>(&E);
    const std::string message = e != nullptr ? e->Message() : std::string(E.what());
    Report(message);
    const auto held = FHeldBack.find(Timer);
    if (held != FHeldBack.end() && GetTickCount() - held->second < kRepeatedFailureShownEveryMs) {
        if (const HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
        return;
    }
    if (ShowErrorBox(message)) FHeldBack[Timer] = GetTickCount();
}

void TApplication::TimerTickSucceeded(const TTimer* Timer) { FHeldBack.erase(Timer); }
