// The photo writer beside a bare libjpeg encoding of the same frame with the
// same settings: the difference is the writer's own cost (registry reads,
// folder test, file creation and write, colour order conversion).

#include "archive/jpeg_encoder.h"
#include "archive/photo_writer.h"
#include "platform/host/files.h"
#include "support/program_fixture.h"
#include "support/reference_jpeg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using testing_support::EncodeJpeg;
using testing_support::ProgramSession;
using testing_support::RgbRowsOf;

namespace {

// A night sky as a camera gives it: a gradient with sensor noise on top, so
// the encoder has real detail to code.
TBitmap CameraLikeFrame(int Width, int Height) {
    TBitmap frame(Width, Height, pf24bit);
    std::uint32_t seed = 12345;
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = frame.ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            const int base = 20 + 90 * y / Height + 40 * x / Width;
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = static_cast<int>(seed >> 27) - 16;
                row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(base + noise + 10 * c, 0, 255));
            }
        }
    }
    return frame;
}

void SavePhotoOf(benchmark::State& state, int Width, int Height) {
    ProgramSession session;
    TForm26& form = session.Form();
    form.Image1->Picture()->SetBitmap(std::make_unique<TBitmap>(CameraLikeFrame(Width, Height)));
    for (auto _ : state) SavePhoto(form.Image1, form.Image2, form.Label2, form.PhotoCount);
    state.counters["photos"] = form.PhotoCount;
    state.SetItemsProcessed(state.iterations());
}

// libjpeg alone with the writer's settings: RGB rows ready in memory, the
// output collected by libjpeg's own memory destination. The photo's size.
std::size_t BareEncode(const std::vector<std::uint8_t>& rgb, int Width, int Height) {
    return EncodeJpeg(rgb.data(), Width, Height).size;
}

void BareEncodeOf(benchmark::State& state, int Width, int Height) {
    const std::vector<std::uint8_t> rgb = RgbRowsOf(CameraLikeFrame(Width, Height));
    std::size_t bytes = 0;
    for (auto _ : state) bytes = BareEncode(rgb, Width, Height);
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations());
}

double MedianMs(std::vector<double> ticks) {
    if (ticks.empty()) return 0;
    std::nth_element(ticks.begin(), ticks.begin() + ticks.size() / 2, ticks.end());
    return ticks[ticks.size() / 2] * 1000.0 / CLOCKS_PER_SEC;
}

// Both in turn in every iteration, timed by processor time, and compared by
// their medians, so that a machine busy with other work weighs on both
// alike. overhead_pct is the writer's own cost as a share of the bare
// encoding; encoder_ms is the photo encoder alone (colour conversion
// included, no files).
void WriterOverheadOf(benchmark::State& state, int Width, int Height) {
    ProgramSession session;
    TForm26& form = session.Form();
    const TBitmap frame = CameraLikeFrame(Width, Height);
    form.Image1->Picture()->SetBitmap(std::make_unique<TBitmap>(frame));
    const std::vector<std::uint8_t> rgb = RgbRowsOf(frame);
    std::vector<double> bare, writer, encoder;
    for (auto _ : state) {
        const std::clock_t t0 = std::clock();
        benchmark::DoNotOptimize(BareEncode(rgb, Width, Height));
        const std::clock_t t1 = std::clock();
        SavePhoto(form.Image1, form.Image2, form.Label2, form.PhotoCount);
        const std::clock_t t2 = std::clock();
        {
            TPhotoEncoder alone;
            alone.SetCompressionQuality(80);
            benchmark::DoNotOptimize(alone.Encode(frame.Dib()));
        }
        const std::clock_t t3 = std::clock();
        bare.push_back(static_cast<double>(t1 - t0));
        writer.push_back(static_cast<double>(t2 - t1));
        encoder.push_back(static_cast<double>(t3 - t2));
    }
    const double bare_ms = MedianMs(bare), writer_ms = MedianMs(writer);
    state.counters["bare_ms"] = bare_ms;
    state.counters["writer_ms"] = writer_ms;
    state.counters["encoder_ms"] = MedianMs(encoder);
    state.counters["overhead_pct"] = bare_ms > 0 ? (writer_ms - bare_ms) / bare_ms * 100.0 : 0.0;
}

void BM_WriterOverhead_640x480(benchmark::State& state) { WriterOverheadOf(state, 640, 480); }
void BM_WriterOverhead_1920x1080(benchmark::State& state) { WriterOverheadOf(state, 1920, 1080); }
void BM_SavePhoto_640x480(benchmark::State& state) { SavePhotoOf(state, 640, 480); }
void BM_BareEncode_640x480(benchmark::State& state) { BareEncodeOf(state, 640, 480); }
void BM_SavePhoto_1920x1080(benchmark::State& state) { SavePhotoOf(state, 1920, 1080); }
void BM_BareEncode_1920x1080(benchmark::State& state) { BareEncodeOf(state, 1920, 1080); }

// The first save of a run into a folder that holds the photos of earlier
// runs: finding the next free name.
void BM_FirstSaveAfterEarlierPhotos(benchmark::State& state) {
    ProgramSession session;
    TForm26& form = session.Form();
    form.Image1->Picture()->SetBitmap(std::make_unique<TBitmap>(CameraLikeFrame(64, 48)));
    const int earlier = static_cast<int>(state.range(0));
    const std::string folder = session.HostPath(std::string(ProgramSession::Desktop) + "\\Fulgrenix");
    std::filesystem::create_directories(folder);
    for (int n = 1; n <= earlier; ++n) {
        host::file file;
        host::file::create(folder + "/" + PhotoFileName(n), host::create_mode::exclusive, file);
    }
    for (auto _ : state) {
        form.PhotoCount = 0;  // a new run
        SavePhoto(form.Image1, form.Image2, form.Label2, form.PhotoCount);
        state.PauseTiming();
        if (form.PhotoCount != earlier + 1) state.SkipWithError("the save did not continue after the earlier photos");
        std::filesystem::remove(folder + "/" + PhotoFileName(form.PhotoCount));
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_BareEncode_640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePhoto_640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEncode_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePhoto_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriterOverhead_640x480)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_WriterOverhead_1920x1080)->Unit(benchmark::kMillisecond)->MinTime(5);
BENCHMARK(BM_FirstSaveAfterEarlierPhotos)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(50);
