#pragma once
// Brightness sampling: one number for how bright the live picture is.

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>

// The red component of a colour value: its lowest byte.
int RedOf(TColor Color);

// Sums the red components of 2001 random pixels of the part of the frame in
// Image1 that the live view shows (the top-left 320 x 240 at most) and shows
// the sum div 1000 in Label4. A fresh set of pixels is drawn every time.
int MeasureBrightness(TImage* Image1, TLabel* Label4);

// The same measurement with the generator's seed given, so that the sampling
// itself can be checked.
int MeasureBrightnessSeeded(TBitmap& Frame, std::uint64_t Seed);

constexpr int SampleCount = 2001;
constexpr int SampleWidth = 320;
constexpr int SampleHeight = 240;
