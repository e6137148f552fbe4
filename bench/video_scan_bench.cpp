// How fast a filmed storm is scanned frame by frame: a 1920 x 1080 H.264
// video at 30 frames a second and 16 Mbit/s, as phones film, decoded and
// converted by the frame-by-frame camera, then the whole tick on it, beside
// the tick on a frame of the same size that costs nothing to fetch. Times
// are the process's CPU time, decoder threads included, so frames per second
// is what one core does; x_real_time is that over the video's 30 a second.

#include "capture/camera_link.h"
#include "platform/host/camera.h"
#include "platform/host/files.h"
#include "platform/host/video_decoder.h"
#include "platform/win/vfw.h"
#include "platform/win/winuser.h"
#include "support/program_fixture.h"
#include "support/video_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kRate = 30, kFrames = 60;

// Two seconds of the storm simulator, written once for all the benchmarks.
class StormFilm {
public:
    static const StormFilm& Get() {
        static const StormFilm film;
        return film;
    }
    const std::string& Path() const { return path_; }
    const std::string& Setting() const { return setting_; }
    const std::string& Encoder() const { return encoder_; }
    ~StormFilm() { host::remove_tree(folder_); }

private:
    StormFilm() : folder_(host::make_temp_folder("fulgrenix-bench-")) {
        testing_support::VideoSpec spec;
        // Debian's libavcodec comes with libx264; without it, MPEG-4 Part 2.
        encoder_ = testing_support::HasEncoder("libx264") ? "libx264" : "mpeg4";
        spec.encoder = encoder_;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.rate_num = kRate;
        spec.frame_count = kFrames;
        if (encoder_ == "libx264") {
            spec.quantiser = 0;
            spec.options = {{"preset", "fast"}, {"x264-params", "bitrate=16000:vbv-maxrate=16000:vbv-bufsize=16000"}};
        }
        auto storm = host::open_camera("storm:1920x1080:1");
        path_ = folder_ + "/storm.mp4";
        testing_support::WriteVideo(path_, spec, [&](int i) {
            host::Frame frame;
            storm->grab(i * 1000 / kRate, frame);
            // Sensor noise, as in a phone's night film: without it the
            // encoder would make the film a tenth of a phone's bitrate.
            std::uint32_t noise = 12345u + static_cast<std::uint32_t>(i);
            for (std::uint8_t& b : frame.bgr) {
                noise = noise * 1664525u + 1013904223u;
                b = static_cast<std::uint8_t>(std::clamp(b + static_cast<int>(noise >> 29) - 4, 0, 255));
            }
            return frame;
        });
        setting_ = "frames:" + path_;
    }

    std::string folder_;
    std::string encoder_;
    std::string path_;
    std::string setting_;
};

void Report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / kRate, benchmark::Counter::kIsRate);
    state.SetLabel(StormFilm::Get().Encoder() + " 1920x1080");
}

// The camera alone: each grab decodes one frame and converts it to BGR.
void BM_ScanGrab1080p(benchmark::State& state) {
    const StormFilm& film = StormFilm::Get();
    auto camera = host::open_camera(film.Setting());
    host::Frame frame;
    for (auto _ : state) {
        if (camera->finished()) {
            state.PauseTiming();
            camera = host::open_camera(film.Setting());
            state.ResumeTiming();
        }
        camera->grab(0, frame);
        benchmark::DoNotOptimize(frame.bgr.data());
    }
    Report(state);
}
BENCHMARK(BM_ScanGrab1080p)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The grab's two parts: decoding a picture, and converting one to BGR.
void BM_Decode1080p(benchmark::State& state) {
    const StormFilm& film = StormFilm::Get();
    auto video = std::make_unique<host::VideoDecoder>(film.Path());
    for (auto _ : state) {
        if (!video->next_time_us()) {
            state.PauseTiming();
            video = std::make_unique<host::VideoDecoder>(film.Path());
            state.ResumeTiming();
        }
        video->advance();
    }
    Report(state);
}
BENCHMARK(BM_Decode1080p)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Convert1080p(benchmark::State& state) {
    host::VideoDecoder video(StormFilm::Get().Path());
    host::Frame frame;
    for (auto _ : state) {
        video.convert(frame);
        benchmark::DoNotOptimize(frame.bgr.data());
    }
    Report(state);
}
BENCHMARK(BM_Convert1080p)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The program's tick on the video: grab, clipboard, Image1, brightness,
// gauge, strip.
void BM_ScanTick1080p(benchmark::State& state) {
    const StormFilm& film = StormFilm::Get();
    testing_support::ProgramSession session([&] { return host::open_camera(film.Setting()); });
    TForm26& form = session.Form();
    const auto camera = [&] { return session.Machine().ConnectedCamera(0); };
    for (auto _ : state) {
        if (camera() == nullptr || camera()->finished()) {
            state.PauseTiming();
            SendMessageA(CaptureWindow, WM_CAP_DRIVER_CONNECT, 0, 0);  // back to the first frame
            state.ResumeTiming();
        }
        form.Timer1Timer(form.Timer1);
    }
    if (camera() == nullptr) state.SkipWithError("the video did not connect");
    Report(state);
}
BENCHMARK(BM_ScanTick1080p)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The tick's own cost: the same size of frame, already on the clipboard.
void BM_Tick1080pWithoutCamera(benchmark::State& state) {
    testing_support::ProgramSession session;
    session.PutOnClipboard(testing_support::SolidFrame(kWidth, kHeight, 0x203040));
    TForm26& form = session.Form();
    for (auto _ : state) form.Timer1Timer(form.Timer1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Tick1080pWithoutCamera)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
