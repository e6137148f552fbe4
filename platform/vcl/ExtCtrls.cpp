/*
 * Implements a picture control, a bevelled panel and a timer that owns a hidden window. The
 * picture control repaints part or all of itself when its picture reports a change, and reports
 * whether it covers its own area. The timer stores its object pointer in its window's user data so
 * the static window procedure can find it. Each change of enabled state, interval or handler
 * re-arms one system timer. Each tick that runs the handler reports success or failure to the
 * global application, which holds back repeated failures.
 */
#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/winuser.h"

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    // A picture shown at its own size at the corner repaints only where
    // its pixels changed: the strip's new column, not the whole strip.
    FPicture.OnChange = [this](const TRect* Area) {
        // A null area, or any change while stretched, falls back to repainting the whole control,
        // since a scaled picture moves every pixel.
        if (Area != nullptr && !FStretch)
            InvalidateArea(*Area);
        else
            Invalidate();
    };
}

void TImage::Paint(TCanvas& Canvas) {
    const TBitmap* graphic = FPicture.Graphic();
    if (graphic == nullptr || graphic->Empty()) return;
    if (FStretch)
        Canvas.StretchDraw(Rect(0, 0, Width(), Height()), *graphic);
    else
        Canvas.Draw(0, 0, *graphic);
}

bool TImage::Opaque() const {
    const TBitmap* graphic = FPicture.Graphic();
    if (graphic == nullptr || graphic->Empty()) return false;
    if (FStretch) return true;
    // Unstretched, the picture covers the control only when it is at least as large; a 100x50
    // picture in a 120x50 control leaves a strip, so the result is false.
    return graphic->Width() >= Width() && graphic->Height() >= Height();
}

// ---- TPanel

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {}

void TPanel::SetBevelOuter(TPanelBevel Value) {
    FBevelOuter = Value;
    Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel Value) {
    FBevelInner = Value;
    Invalidate();
}

void TPanel::Paint(TCanvas& Canvas) {
    TRect r = Rect(0, 0, Width(), Height());
    Canvas.Brush.Color = Color();
    Canvas.Brush.Style = bsSolid;
    Canvas.FillRect(r);
    const TColor highlight = 0x80000014, shadow = 0x80000010;
    // Outer bevel first, then the inner one inside it, one pixel each.
    for (const TPanelBevel bevel : {FBevelOuter, FBevelInner}) {
        if (bevel == bvNone) continue;
        // Lowered passes the two colours in the reverse order of raised.
        if (bevel == bvLowered)
            Canvas.Frame3D(r, shadow, highlight);
        else
            Canvas.Frame3D(r, highlight, shadow);
        // Shrinking by one pixel puts the inner bevel just inside the outer one.
        r = Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    WNDCLASSA wc;
    wc.lpfnWndProc = &TTimer::WndProc;
    wc.lpszClassName = "TTimerWindow";
    RegisterClassA(&wc);
    FWindowHandle = CreateWindowExA(0, "TTimerWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The static WndProc has no object, so it reads this pointer back from the window.
    SetWindowLongPtrA(FWindowHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TTimer::~TTimer() {
    // Drops any held-back entry keyed by this address, so a later timer at the same address starts
    // clean.
    if (Application != nullptr) Application->TimerTickSucceeded(this);
    if (!IsWindow(FWindowHandle)) return;
    KillTimer(FWindowHandle, 1);
    // Cleared before destruction, so messages sent while the window goes find a null pointer and
    // take the default path.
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

// Has no equality check, so setting the handler always re-arms and restarts the interval.
void TTimer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    // Timer id 1 is the only one per window; killing first lets a new interval take effect.
    KillTimer(FWindowHandle, 1);
    if (FInterval != 0 && FEnabled && FOnTimer) {
        if (SetTimer(FWindowHandle, 1, FInterval, nullptr) == 0)
            throw EOutOfResources("Pas assez de timers disponibles");
    }
}

LRESULT TTimer::WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    if (Msg != WM_TIMER || timer == nullptr) return DefWindowProcA(Wnd, Msg, WParam, LParam);
    // A tick already queued before disabling or clearing the handler does nothing.
    if (!timer->FEnabled || !timer->FOnTimer) return 0;
    try {
        timer->FOnTimer(timer);
    } catch (const std::exception& E) {
        // A failure returns before the success report, so its hold-back entry survives.
        if (Application != nullptr) Application->HandleTimerException(E, timer);
        return 0;
    }
    if (Application != nullptr) Application->TimerTickSucceeded(timer);
    return 0;
}
