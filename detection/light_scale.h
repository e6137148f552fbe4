#pragma once
// The light scale held by the gauge, and the trigger rule.

#include "platform/vcl/Gauges.h"

// Puts one frame's sum on the scale: the maximum rises to the sum when the
// sum exceeds it, then the progress is the sum. Returns LightPercent.
int ScaleStep(TGauge* Gauge1, int BrightnessSum);

// A frame is a lightning frame when its LightPercent reaches Threshold.
bool IsTriggered(int LightPercent, int Threshold);
