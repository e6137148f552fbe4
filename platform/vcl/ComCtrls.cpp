#include "platform/vcl/ComCtrls.h"

#include <algorithm>

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }

void TTrackBar::SetMin(int Value) {
    FMin = Value;
    if (FMax < FMin) FMax = FMin;
    SetPosition(FPosition);
}

void TTrackBar::SetMax(int Value) {
    FMax = Value;
    if (FMin > FMax) FMin = FMax;
    SetPosition(FPosition);
}

void TTrackBar::SetPosition(int Value) {
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition) return;
    FPosition = Value;
    Invalidate();
    Changed();
}

void TTrackBar::Changed() {
    if (OnChange) OnChange(this);
}

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {}

void TUpDown::SetPosition(int Value) {
    const auto v = static_cast<std::int16_t>(Value);
    if (v == FPosition) return;
    FPosition = v;
    Invalidate();
}
