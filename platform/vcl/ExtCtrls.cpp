#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/SysUtils.h"
#include "platform/win/system.h"
#include "platform/win/winuser.h"

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    FPicture.OnChange = [this] { Invalidate(); };
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    WNDCLASSA wc;
    wc.lpfnWndProc = &TTimer::WndProc;
    wc.lpszClassName = "TTimerWindow";
    RegisterClassA(&wc);
    FWindowHandle = CreateWindowExA(0, "TTimerWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(FWindowHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TTimer::~TTimer() {
    if (!win::System::HasCurrent()) return;
    KillTimer(FWindowHandle, 1);
    SetWindowLongPtrA(FWindowHandle, GWLP_USERDATA, 0);
    DestroyWindow(FWindowHandle);
}

void TTimer::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
    if (Value == FInterval) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    KillTimer(FWindowHandle, 1);
    if (FInterval != 0 && FEnabled && FOnTimer) {
        if (SetTimer(FWindowHandle, 1, FInterval, nullptr) == 0)
            throw EOutOfResources("Pas assez de timers disponibles");
    }
}

LRESULT TTimer::WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    if (Msg != WM_TIMER || timer == nullptr) return DefWindowProcA(Wnd, Msg, WParam, LParam);
    try {
        if (timer->FEnabled && timer->FOnTimer) timer->FOnTimer(timer);
    } catch (const std::exception& E) {
        HandleDispatchException(E);
    }
    return 0;
}
