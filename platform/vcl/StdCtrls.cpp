#include "platform/vcl/StdCtrls.h"

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }

LRESULT TButton::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == BM_CLICK) {
        if (Enabled()) Click();
        return 0;
    }
    return TWinControl::WndProc(Msg, WParam, LParam);
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }

void TCheckBox::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    Invalidate();
}

void TCheckBox::Click() {
    SetChecked(!FChecked);
    TWinControl::Click();
}

LRESULT TCheckBox::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == BM_CLICK) {
        if (Enabled()) Click();
        return 0;
    }
    return TWinControl::WndProc(Msg, WParam, LParam);
}
