// What fulgrenix-scan does to a frame of a 3840 x 2160 night film beyond
// decoding it: measuring its brightness (every frame), and saving it as a
// photo (the lightning frames). Each is timed in turn with the decode of the
// next frame in every iteration, by this thread's processor time, and put
// as a share of that decode: the scanner's target is a tenth of the decode
// for all its work together. The film is decoded on this thread alone
// (bytes in memory), so that the decode's time is all on the clock read;
// the scanner itself decodes on several.

#include "platform/host/camera.h"
#include "platform/host/files.h"
#include "platform/host/video_decoder.h"
#include "ratio_timing.h"
#include "support/video_writer.h"
#include "tools/scan/brightness.h"
#include "tools/scan/frame_photos.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using bench_support::Median;
using bench_support::ThreadSeconds;

namespace {

constexpr int kWidth = 3840, kHeight = 2160, kFrames = 24;

// Dim night sky with sensor noise, H.264 at 14 Mbit/s as the scanner's
// speed script films it with ffmpeg, kept in memory.
class NightFilm {
public:
    static const NightFilm& Get() {
        static const NightFilm film;
        return film;
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::unique_ptr<host::VideoDecoder> Open() const {
        return std::make_unique<host::VideoDecoder>(bytes_.data(), bytes_.size(), host::max_frame_side);
    }

private:
    NightFilm() {
        const std::string folder = host::make_temp_folder("fulgrenix-bench-");
        testing_support::VideoSpec spec;
        spec.encoder = testing_support::HasEncoder("libx264") ? "libx264" : "mpeg4";
        spec.width = kWidth;
        spec.height = kHeight;
        spec.rate_num = 30;
        spec.frame_count = kFrames;
        if (spec.encoder == "libx264") {
            spec.quantiser = 0;
            spec.options = {{"preset", "ultrafast"},
                            {"x264-params", "bitrate=14000:vbv-maxrate=14000:vbv-bufsize=14000"}};
        }
        const std::string path = folder + "/night.mp4";
        testing_support::WriteVideo(path, spec, [](int i) {
            host::Frame f{kWidth, kHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * kHeight * 3)};
            std::uint32_t noise = 2654435761u * static_cast<std::uint32_t>(i + 1);
            for (std::size_t p = 0; p < f.bgr.size(); p += 3) {
                noise = noise * 1664525u + 1013904223u;
                const int n = static_cast<int>(noise >> 28) - 8;
                f.bgr[p] = static_cast<std::uint8_t>(0x1e + n);
                f.bgr[p + 1] = static_cast<std::uint8_t>(0x18 + n);
                f.bgr[p + 2] = static_cast<std::uint8_t>(0x16 + n);
            }
            return f;
        });
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        host::remove_tree(folder);
    }
    std::vector<std::uint8_t> bytes_;
};

// Seconds of processor time all of this process's threads have used.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Decodes the next frame (from the start again after the last, untimed) and
// returns the processor time it took.
double TimedAdvance(benchmark::State& state, std::unique_ptr<host::VideoDecoder>& video) {
    if (!video->next_time_us()) {
        state.PauseTiming();
        video = NightFilm::Get().Open();
        state.ResumeTiming();
        return -1;
    }
    const double t0 = ThreadSeconds();
    video->advance();
    return ThreadSeconds() - t0;
}

void Report(benchmark::State& state, const std::vector<double>& decode, const std::vector<double>& work,
            const char* work_name) {
    const double decode_s = Median(decode), work_s = Median(work);
    state.counters["decode_ms"] = decode_s * 1e3;
    state.counters[work_name] = work_s * 1e3;
    state.counters["share_of_decode"] = decode_s > 0 ? work_s / decode_s : 0.0;
    state.SetItemsProcessed(state.iterations());
}

// The brightness of every frame: the sum of all its luma samples.
void BM_ScanMeasureVsDecode4K(benchmark::State& state) {
    auto video = NightFilm::Get().Open();
    const scan::Region whole{0, 0, kWidth, kHeight};
    std::vector<double> decode, measure;
    double level = 0;
    for (auto _ : state) {
        const double d = TimedAdvance(state, video);
        const double t0 = ThreadSeconds();
        level += scan::luma_level(*video->luma(), whole);
        const double t1 = ThreadSeconds();
        if (d < 0) continue;
        decode.push_back(d);
        measure.push_back(t1 - t0);
    }
    benchmark::DoNotOptimize(level);
    Report(state, decode, measure, "measure_ms");
}
BENCHMARK(BM_ScanMeasureVsDecode4K)->Unit(benchmark::kMillisecond)->Iterations(96);

// A lightning frame saved: the decoded picture held, converted to upright
// BGR, encoded as the program's photos are, given its EXIF moment and
// written. All but the hold goes to a worker thread, waited for here;
// `photo_ms` is the processor time of the whole photo, both threads (the
// film's decoder has none of its own), and `on_decoding_thread_ms` what is
// left on the thread that decodes.
void BM_ScanSavePhotoVsDecode4K(benchmark::State& state) {
    auto video = NightFilm::Get().Open();
    const std::string folder = host::make_temp_folder("fulgrenix-bench-");
    std::vector<double> decode, photo, handed;
    {
        scan::FramePhotos photos(folder, scan::FilmedTime{1784062991000000, 0});
        int n = 0;
        for (auto _ : state) {
            const double d = TimedAdvance(state, video);
            const double p0 = ProcessSeconds(), t0 = ThreadSeconds();
            photos.save(video->hold(), video->time_us(), "night-" + std::to_string(n++) + ".jpeg");
            const double t1 = ThreadSeconds();
            photos.finish();
            const double p1 = ProcessSeconds();
            if (d < 0) continue;
            decode.push_back(d);
            photo.push_back(p1 - p0);
            handed.push_back(t1 - t0);
        }
    }
    host::remove_tree(folder);
    Report(state, decode, photo, "photo_ms");
    state.counters["on_decoding_thread_ms"] = Median(handed) * 1e3;
}
BENCHMARK(BM_ScanSavePhotoVsDecode4K)->Unit(benchmark::kMillisecond)->Iterations(48);

}  // namespace
