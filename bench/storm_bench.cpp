// Frame time of the storm simulator at a webcam's and a full-HD size.
#include "platform/host/camera.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

std::unique_ptr<host::Camera> storm(const benchmark::State& state) {
    return host::open_camera("storm:" + std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + ":1");
}

// A capture loop at 24 frames per second: half a minute of quiet and flash
// frames in their natural mix, over and over.
void BM_StormFrame(benchmark::State& state) {
    auto camera = storm(state);
    host::Frame frame;
    std::int64_t now = 0;
    for (auto _ : state) {
        camera->grab(now, frame);
        benchmark::DoNotOptimize(frame.bgr.data());
        now = (now + 41) % 30000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StormFrame)->Args({640, 480})->Args({637, 479})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// The dearest frame: a flash at its peak with its bolt drawn. Flash times
// depend on the seed alone, so a tiny simulator finds one.
void BM_StormFlashFrame(benchmark::State& state) {
    auto finder = host::open_camera("storm:16x12:1");
    host::Frame frame;
    std::int64_t flash = 0;
    for (std::int64_t t = 0; t < 60000; t += 41) {
        finder->grab(t, frame);
        if (frame.bgr[2] > 180) {
            flash = t;
            break;
        }
    }
    auto camera = storm(state);
    for (auto _ : state) {
        camera->grab(flash, frame);
        benchmark::DoNotOptimize(frame.bgr.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StormFlashFrame)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
