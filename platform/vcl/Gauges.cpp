#include "platform/vcl/Gauges.h"

#include "platform/vcl/SysUtils.h"

#include <climits>

namespace {
const char* const kOutOfRange = "La valeur doit être comprise entre %d et %d";
}

TGauge::TGauge(TComponent* AOwner) : TGraphicControl(AOwner) {}

void TGauge::SetMinValue(int Value) {
    if (Value == FMinValue) return;
    if (Value > FMaxValue) throw EInvalidOperation(Format(kOutOfRange, {INT_MIN, FMaxValue - 1}));
    FMinValue = Value;
    if (FCurValue < Value) FCurValue = Value;
    Refresh();
}

void TGauge::SetMaxValue(int Value) {
    if (Value == FMaxValue) return;
    if (Value < FMinValue) throw EInvalidOperation(Format(kOutOfRange, {FMinValue + 1, INT_MAX}));
    FMaxValue = Value;
    if (FCurValue > Value) FCurValue = Value;
    Refresh();
}

void TGauge::SetProgress(int Value) {
    if (Value < FMinValue)
        Value = FMinValue;
    else if (Value > FMaxValue)
        Value = FMaxValue;
    if (Value == FCurValue) return;
    const int before = PercentDone();
    FCurValue = Value;
    if (PercentDone() != before) Refresh();
}

int TGauge::PercentDone() const {
    const long long x = static_cast<long long>(FCurValue) - FMinValue;
    const long long z = static_cast<long long>(FMaxValue) - FMinValue;
    if (z == 0) return 0;
    return static_cast<int>(100 * x / z);
}

void TGauge::Refresh() {
    ++FRedrawCount;
    Invalidate();
}
