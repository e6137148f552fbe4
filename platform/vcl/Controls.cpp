#include "platform/vcl/Controls.h"

#include "platform/vcl/SysUtils.h"
#include "platform/win/system.h"
#include "platform/win/winuser.h"

#include <algorithm>

namespace {
constexpr const char* kControlClass = "FulgrenixControl";
}

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (FParent != nullptr) {
        Invalidate();
        auto& siblings = FParent->FControls;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    FParent = AParent;
    if (FParent != nullptr) {
        FParent->FControls.push_back(this);
        Invalidate();
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
}

RECT TControl::ClientRectInForm() const {
    RECT r{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
    for (const TWinControl* p = FParent; p != nullptr && p->Parent() != nullptr; p = p->Parent()) {
        r.left += p->Left();
        r.right += p->Left();
        r.top += p->Top();
        r.bottom += p->Top();
    }
    return r;
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    Invalidate();
}

void TControl::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Invalidate();
}

void TControl::SetCaption(const std::string& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    TextChanged();
}

void TControl::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Invalidate();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::Invalidate() {
    // Only a control on a window that exists has anything to repaint.
    if (!win::System::HasCurrent()) return;
    const TControl* c = this;
    while (c->FParent != nullptr) c = c->FParent;
    const auto* top = dynamic_cast<const TWinControl*>(c);
    if (top != nullptr && top->HandleAllocated()) InvalidateRect(const_cast<TWinControl*>(top)->Handle(), nullptr, FALSE);
}

// ---- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    for (TControl* child : std::vector<TControl*>(FControls)) child->SetParent(nullptr);
    DestroyHandle();
}

HWND TWinControl::Handle() {
    if (FHandle == nullptr) CreateWnd();
    return FHandle;
}

DWORD TWinControl::WindowStyle() const {
    DWORD style = Parent() != nullptr ? WS_CHILD : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    if (!Enabled()) style |= WS_DISABLED;
    if (TabStop()) style |= WS_TABSTOP;
    return style;
}

HWND TWinControl::WindowParentHandle() { return Parent() != nullptr ? Parent()->Handle() : nullptr; }

void TWinControl::CreateWnd() {
    WNDCLASSA wc;
    wc.lpfnWndProc = &TWinControl::StdWndProc;
    wc.lpszClassName = kControlClass;
    RegisterClassA(&wc);
    const HWND parent = WindowParentHandle();
    FHandle = CreateWindowExA(0, kControlClass, Caption().c_str(), WindowStyle(), Left(), Top(), Width(), Height(),
                              parent, nullptr, nullptr, this);
    if (FHandle == nullptr) throw EOutOfResources("Erreur lors de la création de la fenêtre");
    SetWindowLongPtrA(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!Enabled()) EnableWindow(FHandle, FALSE);
    if (Parent() != nullptr && Visible()) ShowWindow(FHandle, SW_SHOW);
}

void TWinControl::DestroyHandle() {
    if (FHandle == nullptr) return;
    const HWND h = FHandle;
    FHandle = nullptr;
    if (win::System::HasCurrent() && IsWindow(h)) {
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        DestroyWindow(h);
    }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FHandle != nullptr) MoveWindow(FHandle, ALeft, ATop, AWidth, AHeight, TRUE);
}

void TWinControl::SetEnabled(bool Value) {
    TControl::SetEnabled(Value);
    if (FHandle != nullptr) EnableWindow(FHandle, Value ? TRUE : FALSE);
}

LRESULT TWinControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    return DefWindowProcA(FHandle, Msg, WParam, LParam);
}

LRESULT TWinControl::StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    if (control == nullptr) return DefWindowProcA(Wnd, Msg, WParam, LParam);
    try {
        return control->WndProc(Msg, WParam, LParam);
    } catch (const std::exception& E) {
        HandleDispatchException(E);
        return 0;
    }
}
