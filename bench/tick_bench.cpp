// One tick without a photo beside the floor it cannot go under: three
// whole-frame copies of the same frame (capture buffer to clipboard, to
// Image1, and the copy the 24-bit form stands for). The tick is the frame
// transfer, the count, the measurement, the gauge, the strip column and the
// repaint they cause.

#include "camera_frames.h"
#include "ratio_timing.h"
#include "support/program_fixture.h"

#include "platform/win/painting.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using bench_support::Median;
using bench_support::ThreadSeconds;

void BM_TickVsThreeCopies(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const host::Frame picture = bench_support::CameraLikePicture(width, height);
    testing_support::ProgramSession session([&] { return std::make_unique<bench_support::StillCamera>(picture); });
    TForm26& form = session.Form();
    session.Machine().RunUntilIdle();
    // The gauge's scale settles on the sky's level, as it does in a run.
    for (int i = 0; i < 20; ++i) form.Timer1Timer(form.Timer1);
    session.Machine().RunUntilIdle();
    const int photos = form.PhotoCount;

    const std::size_t bytes = picture.bgr.size();
    std::vector<std::uint8_t> a(bytes), b(bytes), c(bytes);
    std::vector<double> tick, copies;
    bool repainted = true;
    for (auto _ : state) {
        win::TakePresentedRects(form.Handle());
        const double t0 = ThreadSeconds();
        form.Timer1Timer(form.Timer1);
        session.Machine().RunUntilIdle();
        const double t1 = ThreadSeconds();
        std::memcpy(a.data(), picture.bgr.data(), bytes);
        std::memcpy(b.data(), a.data(), bytes);
        std::memcpy(c.data(), b.data(), bytes);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        tick.push_back(t1 - t0);
        copies.push_back(t2 - t1);
        repainted = repainted && !win::TakePresentedRects(form.Handle()).empty();
    }
    if (form.PhotoCount != photos) state.SkipWithError("a tick took a photo");
    if (!repainted) state.SkipWithError("a tick repainted nothing");
    const double tick_s = Median(tick), copies_s = Median(copies);
    state.counters["tick_us"] = tick_s * 1e6;
    state.counters["copies_us"] = copies_s * 1e6;
    state.counters["ratio"] = copies_s > 0 ? tick_s / copies_s : 0.0;
}
BENCHMARK(BM_TickVsThreeCopies)
    ->ArgNames({"w", "h"})
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2);

}  // namespace
