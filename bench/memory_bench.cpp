// Resident memory of a long run on the virtual clock at 1920 x 1080 with
// every frame saved: after the first minute it should stay within a few
// frames of its level then, however long the run. growth_frames is the
// peak after that minute above the level at it, in frames. Photos are
// removed as the run goes, to keep the disk free; the program never reads
// them back.

#include "camera_frames.h"
#include "support/program_fixture.h"
#include "support/resident_memory.h"

#include "platform/win/input_calls.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void RemovePhotos(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove(entry.path(), ignored);
}

void BM_ResidentMemoryEveryFrameSaved(benchmark::State& state) {
    const int minutes = static_cast<int>(state.range(0));
    constexpr int Width = 1920, Height = 1080;
    const double frame_bytes = static_cast<double>(Width) * Height * 3;
    for (auto _ : state) {
        const host::Frame picture = bench_support::CameraLikePicture(Width, Height);
        testing_support::ProgramSession session([&] { return std::make_unique<bench_support::StillCamera>(picture); });
        TForm26& form = session.Form();
        win::Operator& person = session.Operator();
        person.Click("TrackBar1");
        person.PressKey(VK_END);
        person.Click("Button1");
        const std::string folder =
            session.HostPath(std::string(testing_support::ProgramSession::Desktop) + "\\Fulgrenix");
        std::int64_t after_first_minute = 0, highest_seen = 0;
        bool peak_kept = false;
        for (int second = 1; second <= minutes * 60; ++second) {
            session.RunFor(1000);
            if (second % 5 == 0) RemovePhotos(folder);
            if (second == 60) {
                after_first_minute = testing_support::ResidentBytes();
                peak_kept = testing_support::ResetResidentPeak();
            }
            if (second >= 60) highest_seen = std::max(highest_seen, testing_support::ResidentBytes());
        }
        person.Click("Button1");
        // Where the system keeps no resettable peak, the once-a-second
        // readings stand for it.
        const std::int64_t peak = peak_kept ? std::max(highest_seen, testing_support::PeakResidentBytes())
                                            : highest_seen;
        if (!session.ErrorReports().empty()) state.SkipWithError(session.ErrorReports().front().c_str());
        if (form.PhotoCount != form.FrameCount) state.SkipWithError("a frame was not saved");
        state.counters["photos"] = form.PhotoCount;
        state.counters["rss_1min_mb"] = static_cast<double>(after_first_minute) / (1 << 20);
        state.counters["peak_after_mb"] = static_cast<double>(peak) / (1 << 20);
        state.counters["rss_end_mb"] = static_cast<double>(testing_support::ResidentBytes()) / (1 << 20);
        state.counters["growth_frames"] = static_cast<double>(peak - after_first_minute) / frame_bytes;
    }
}
BENCHMARK(BM_ResidentMemoryEveryFrameSaved)->ArgNames({"minutes"})->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
