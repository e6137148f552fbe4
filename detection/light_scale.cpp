/*
 * Scales frame sums on the gauge and decides whether a frame triggers.
 */
#include "detection/light_scale.h"

int ScaleStep(TGauge* Gauge1, int BrightnessSum) {
    if (BrightnessSum > Gauge1->MaxValue()) Gauge1->SetMaxValue(BrightnessSum);
    Gauge1->SetProgress(BrightnessSum);
    return Gauge1->PercentDone();
}

// For integers this means LightPercent >= Threshold.
bool IsTriggered(int LightPercent, int Threshold) { return LightPercent + 1 > Threshold; }
