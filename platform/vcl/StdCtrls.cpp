#include "platform/vcl/StdCtrls.h"

#include "platform/win/input.h"

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {}

LRESULT TButtonControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case BM_CLICK:
            if (Enabled()) Click();
            return 0;
        case WM_LBUTTONDOWN:
            if (CanFocus() && !Focused()) SetFocus();
            break;
        case WM_KEYDOWN:
            if (WParam == VK_SPACE) {
                FSpacePressed = true;
                return 0;
            }
            break;
        case WM_KEYUP:
            if (WParam == VK_SPACE && FSpacePressed) {
                FSpacePressed = false;
                Click();
                return 0;
            }
            break;
        case WM_KILLFOCUS:
            FSpacePressed = false;
            break;
        default:
            break;
    }
    return TWinControl::WndProc(Msg, WParam, LParam);
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) { SetTabStop(true); }

LRESULT TButton::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // Enter presses the button that has the focus.
    if (Msg == WM_KEYDOWN && WParam == VK_RETURN) {
        Click();
        return 0;
    }
    return TButtonControl::WndProc(Msg, WParam, LParam);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) { SetTabStop(true); }

void TCheckBox::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    Invalidate();
}

void TCheckBox::Click() {
    SetChecked(!FChecked);
    TWinControl::Click();
}
