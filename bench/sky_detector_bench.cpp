// What the sky a frame is measured against costs per frame, beside the
// frame's decode (milliseconds at 1080p): a noisy night with a flash every
// two seconds, at 30 and at 240 frames a second, where the last second
// holds eight times as many frames. Targets: under 3 us a frame at 30 a
// second (a thousandth of a 1080p frame's decode, about 3 ms of processor
// time), under 15 us at 240 a second (a hundredth of a small frame's).

#include "tools/scan/recent_sky.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

void BM_RecentSkyPerFrame(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    std::mt19937 random(5);
    std::normal_distribution<double> grain(0, 0.2);
    std::vector<double> levels(static_cast<std::size_t>(rate) * 60);
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = 12 + grain(random) + (i % static_cast<std::size_t>(2 * rate) < 3 ? 20.0 : 0.0);
    const std::int64_t frame_us = 1000000 / rate;
    for (auto _ : state) {
        scan::RecentSky sky;
        double sum = 0;
        for (std::size_t i = 0; i < levels.size(); ++i)
            sum += sky.expect_then_add(static_cast<std::int64_t>(i) * frame_us, levels[i]) + sky.rise();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(levels.size()));
}
BENCHMARK(BM_RecentSkyPerFrame)->Arg(30)->Arg(240)->Unit(benchmark::kMillisecond);

}  // namespace
