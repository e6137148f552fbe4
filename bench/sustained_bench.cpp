// The whole program on the real clock with every frame saved (level 0 %),
// on the still-image camera so that the camera costs nothing: does it keep
// the timer's 41 ms period? ticks_per_s should stay at 24 or more, dropped
// (periods that went by without a tick) at 0; tick_share is the share of
// the period one tick's work takes, by this thread's processor time.

#include "camera_frames.h"
#include "ratio_timing.h"
#include "support/program_fixture.h"

#include "platform/host/png_writer.h"
#include "platform/vcl/Forms.h"
#include "platform/win/input_calls.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

constexpr double Period = 0.041;
constexpr double RunSeconds = 10;

void BM_SustainedEveryFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const std::filesystem::path still = std::filesystem::temp_directory_path() /
                                        ("fulgrenix-still-" + std::to_string(::getpid()) + ".png");
    {
        const host::Frame picture = bench_support::CameraLikePicture(width, height);
        host::write_png(still.string(), width, height, picture.bgr.data(), static_cast<std::size_t>(width) * 3, 3);
    }
    for (auto _ : state) {
        win::SystemOptions options;
        options.clock = win::ClockKind::Real;
        testing_support::ProgramSession session([&] { return host::open_camera("still:" + still.string()); }, options);
        TForm26& form = session.Form();
        win::Operator& person = session.Operator();
        person.Click("TrackBar1");
        person.PressKey(VK_END);
        if (form.Label3->Caption() != "0%") {
            state.SkipWithError("the level did not go to 0 %");
            break;
        }
        person.Click("Button1");
        const int first_frame = form.FrameCount, first_photo = form.PhotoCount;
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = bench_support::ThreadSeconds();
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(RunSeconds))
            Application->HandleMessage();
        const double cpu = bench_support::ThreadSeconds() - cpu_start;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Counted before "Stop": the ticks its click lets by fall outside
        // the span measured.
        const int ticks = form.FrameCount - first_frame;
        const int photos = form.PhotoCount - first_photo;
        person.Click("Button1");
        if (!session.ErrorReports().empty()) state.SkipWithError(session.ErrorReports().front().c_str());
        if (photos != ticks) state.SkipWithError("a tick saved no photo");
        state.counters["ticks_per_s"] = ticks / elapsed;
        state.counters["dropped"] = std::max(0.0, std::floor(elapsed / Period) - ticks);
        state.counters["tick_ms"] = ticks > 0 ? cpu / ticks * 1e3 : 0.0;
        state.counters["tick_share"] = ticks > 0 ? cpu / ticks / Period : 0.0;
    }
    std::filesystem::remove(still);
}
BENCHMARK(BM_SustainedEveryFrame)
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
