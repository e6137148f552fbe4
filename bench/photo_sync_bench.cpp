// What the power-cut safety costs a tick that takes a photo: the photo's
// data synced before it takes its name and its folder after, against the
// same tick on a disk whose syncs are only counted. Both in turn in every
// iteration, by the wall clock (a sync waits; it uses next to no processor
// time), compared by their medians.

#include "archive/photo_writer.h"
#include "camera_frames.h"
#include "ratio_timing.h"
#include "support/program_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench_support::Median;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_TickWithPhotoSyncedVsCounted(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const host::Frame picture = bench_support::CameraLikePicture(width, height);
    testing_support::ProgramSession session([&] { return std::make_unique<bench_support::StillCamera>(picture); });
    TForm26& form = session.Form();
    win::Disk disk = session.Machine().Storage();
    form.TrackBar1->SetPosition(100);  // level 0: every tick takes a photo
    session.Machine().RunUntilIdle();
    const std::string folder = session.HostPath(std::string(testing_support::ProgramSession::Desktop) + "\\Fulgrenix");

    // One tick, its photo removed afterwards so the folder stays small;
    // false when the tick took no photo.
    const auto tick = [&](bool counted_only, std::vector<double>& times) {
        disk.SetSyncsCountedOnly(counted_only);
        const int before = form.PhotoCount;
        const double t0 = WallSeconds();
        form.Timer1Timer(form.Timer1);
        session.Machine().RunUntilIdle();
        times.push_back(WallSeconds() - t0);
        state.PauseTiming();
        std::filesystem::remove(folder + "/" + PhotoFileName(form.PhotoCount));
        state.ResumeTiming();
        return form.PhotoCount == before + 1;
    };
    std::vector<double> synced, counted;
    bool every_tick_saved = true;
    for (auto _ : state) {
        every_tick_saved = tick(false, synced) && every_tick_saved;
        every_tick_saved = tick(true, counted) && every_tick_saved;
    }
    if (!every_tick_saved) state.SkipWithError("a tick took no photo");
    if (disk.Syncs().files != static_cast<std::uint64_t>(form.PhotoCount))
        state.SkipWithError("a photo was not synced");
    const double synced_s = Median(synced), counted_s = Median(counted);
    state.counters["synced_ms"] = synced_s * 1e3;
    state.counters["counted_ms"] = counted_s * 1e3;
    state.counters["ratio"] = counted_s > 0 ? synced_s / counted_s : 0.0;
}
BENCHMARK(BM_TickWithPhotoSyncedVsCounted)
    ->ArgNames({"w", "h"})
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace
