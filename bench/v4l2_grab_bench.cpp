// One grab from the V4L2 camera at 1920 x 1080 BGR24, on the fake libv4l2
// of the tests (no camera here), beside one memcpy of the frame: the floor
// a grab cannot go under, as it copies the picture out of the capture
// buffer once. What a grab adds is its poll, dequeue and queue calls and the
// fake's making a picture ready (a pipe write and read); with padded rows,
// the copy row by row.

#include "fake_libv4l2.h"
#include "platform/host/v4l2_camera.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

void BM_V4l2Grab(benchmark::State& state) {
    fake_v4l2::Driver& driver = fake_v4l2::driver();
    driver.reset();
    std::string folder = (std::filesystem::temp_directory_path() / "fulgrenix-v4l2-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fake_v4l2::DeviceScript script;
    script.width = width;
    script.height = height;
    script.row_padding = static_cast<std::uint32_t>(state.range(0));
    script.repaint = false;  // the camera's cost, not the fake's painting
    driver.plug(folder + "/video0", script);
    {
        const auto camera = host::open_v4l2_camera(folder + "/video0");
        host::Frame frame;
        for (auto _ : state) {
            driver.begin_grab();
            driver.ready(1);
            if (!camera->grab(0, frame)) {
                state.SkipWithError("the grab delivered no picture");
                break;
            }
            benchmark::DoNotOptimize(frame.bgr.data());
            benchmark::ClobberMemory();
        }
    }
    if (!driver.problems().empty()) state.SkipWithError(driver.problems().front().c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(width) * height * 3);
    driver.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_V4l2Grab)->Arg(0)->Arg(64)->ArgName("row_padding")->Unit(benchmark::kMicrosecond);

// From three buffers in turn, as the camera's three capture buffers are.
void BM_FrameMemcpy(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    std::vector<std::vector<std::uint8_t>> sources(3, std::vector<std::uint8_t>(bytes, 0x5a));
    std::vector<std::uint8_t> target(bytes);
    std::size_t next = 0;
    for (auto _ : state) {
        std::memcpy(target.data(), sources[next].data(), bytes);
        next = (next + 1) % sources.size();
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

double MedianUs(std::vector<double> ticks) {
    if (ticks.empty()) return 0;
    std::nth_element(ticks.begin(), ticks.begin() + static_cast<std::ptrdiff_t>(ticks.size() / 2), ticks.end());
    return ticks[ticks.size() / 2] * 1e6 / CLOCKS_PER_SEC;
}

// Both in turn in every iteration, timed by processor time and compared by
// their medians, so that a machine busy with other work weighs on both
// alike. overhead_pct is what a grab costs beyond the copy.
void BM_V4l2GrabBesideMemcpy(benchmark::State& state) {
    fake_v4l2::Driver& driver = fake_v4l2::driver();
    driver.reset();
    std::string folder = (std::filesystem::temp_directory_path() / "fulgrenix-v4l2-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fake_v4l2::DeviceScript script;
    script.width = width;
    script.height = height;
    script.repaint = false;
    driver.plug(folder + "/video0", script);
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    std::vector<std::vector<std::uint8_t>> sources(3, std::vector<std::uint8_t>(bytes, 0x5a));
    std::vector<std::uint8_t> target(bytes);
    std::vector<double> grabs, copies;
    {
        const auto camera = host::open_v4l2_camera(folder + "/video0");
        host::Frame frame;
        std::size_t next = 0;
        for (auto _ : state) {
            const std::clock_t t0 = std::clock();
            driver.begin_grab();
            driver.ready(1);
            const bool delivered = camera->grab(0, frame);
            benchmark::DoNotOptimize(frame.bgr.data());
            const std::clock_t t1 = std::clock();
            std::memcpy(target.data(), sources[next].data(), bytes);
            next = (next + 1) % sources.size();
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
            const std::clock_t t2 = std::clock();
            if (!delivered) {
                state.SkipWithError("the grab delivered no picture");
                break;
            }
            grabs.push_back(static_cast<double>(t1 - t0));
            copies.push_back(static_cast<double>(t2 - t1));
        }
    }
    const double grab_us = MedianUs(grabs), memcpy_us = MedianUs(copies);
    state.counters["grab_us"] = grab_us;
    state.counters["memcpy_us"] = memcpy_us;
    state.counters["overhead_pct"] = memcpy_us > 0 ? (grab_us - memcpy_us) / memcpy_us * 100.0 : 0.0;
    driver.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_V4l2GrabBesideMemcpy)->Unit(benchmark::kMicrosecond)->MinTime(3);

}  // namespace
