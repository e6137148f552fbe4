#include "detection/brightness.h"

#include "platform/vcl/SysUtils.h"
#include "platform/win/winuser.h"

#include <algorithm>

namespace {

// A small permuted congruential generator: uniform, cheap, and reseeded at
// every measurement.
class SampleGenerator {
public:
    explicit SampleGenerator(std::uint64_t seed) : state_(seed * 2 + 1) { Next(); }

    std::uint32_t Next() {
        const std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
        const auto rot = static_cast<std::uint32_t>(old >> 59);
        return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
    }

    // Uniform in 0 .. n-1.
    int Below(int n) {
        return static_cast<int>((static_cast<std::uint64_t>(Next()) * static_cast<std::uint32_t>(n)) >> 32);
    }

private:
    std::uint64_t state_;
};

}  // namespace

int RedOf(TColor Color) { return static_cast<int>(Color & 0xFF); }

int MeasureBrightnessSeeded(TBitmap& Frame, std::uint64_t Seed) {
    // Samples come only from pixels the frame really has: a frame smaller
    // than the live view is measured over the part of the view it covers.
    const int width = std::min(SampleWidth, Frame.Width());
    const int height = std::min(SampleHeight, Frame.Height());
    if (width <= 0 || height <= 0) return 0;
    SampleGenerator generator(Seed);
    TCanvas* canvas = Frame.Canvas();
    int sum = 0;
    for (int i = 0; i < SampleCount; ++i) {
        const int y = generator.Below(height);
        const int x = generator.Below(width);
        sum += RedOf(canvas->Pixels(x, y));
    }
    return sum;
}

int MeasureBrightness(TImage* Image1, TLabel* Label4) {
    std::int64_t counter = 0;
    QueryPerformanceCounter(&counter);
    const int BrightnessSum =
        MeasureBrightnessSeeded(*Image1->Picture()->Bitmap(), static_cast<std::uint64_t>(counter));
    Label4->SetCaption(IntToStr(BrightnessSum / 1000));
    return BrightnessSum;
}
