// A whole picture converted into a palette depth: the nearest palette
// entry found for each pixel. The largest a clipboard bitmap of 64 KiB of
// pixels can be at 1 bit (8192 x 64, half a million pixels) into 8 bits,
// and a camera-sized 24-bit frame, whose colours are many.

#include "platform/win/dib.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

win::Dib StripedDib(int width, int height, int bits_per_pixel) {
    win::Dib dib = win::Dib::Make(width, height, bits_per_pixel);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : dib.bits) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return dib;
}

void BM_ConvertIntoPalette(benchmark::State& state) {
    const win::Dib source = StripedDib(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                       static_cast<int>(state.range(2)));
    const int target = static_cast<int>(state.range(3));
    for (auto _ : state) benchmark::DoNotOptimize(win::ConvertDib(source, target).bits.data());
    state.SetItemsProcessed(state.iterations() * source.width * source.height);
}
BENCHMARK(BM_ConvertIntoPalette)
    ->ArgNames({"w", "h", "from", "to"})
    ->Args({8192, 64, 1, 8})
    ->Args({640, 480, 24, 8})
    ->Args({640, 480, 16, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
