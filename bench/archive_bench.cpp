// The photo writer beside a bare libjpeg encoding of the same frame with the
// same settings and a plain write of its bytes: the difference is the
// writer's own cost (registry reads, folder test, name search, copies).

#include "archive/photo_writer.h"
#include "camera_frames.h"
#include "platform/host/files.h"
#include "support/program_fixture.h"
#include "support/reference_jpeg.h"
#include "ratio_timing.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using bench_support::CameraLikeFrame;
using bench_support::Median;
using bench_support::ThreadSeconds;
using testing_support::EncodeJpeg;
using testing_support::ProgramSession;
using testing_support::RgbRowsOf;

namespace {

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

// The floor's file: the photo's bytes into a new file beside the photos,
// by plain POSIX calls.
void WriteNewFile(const std::string& Path, const unsigned char* Bytes, std::size_t Size) {
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return;
    for (std::size_t done = 0; done < Size;) {
        const ssize_t n = ::write(fd, Bytes + done, Size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The photo writer beside its floor, both in turn in every iteration. The
// floor is libjpeg with the writer's settings from ready red-green-blue
// rows into memory, and those bytes written to a new file in the photo
// folder. ratio is the writer's median over the floor's.
void BM_SavePhotoVsFloor(benchmark::State& state) {
    const int Width = static_cast<int>(state.range(0)), Height = static_cast<int>(state.range(1));
    ProgramSession session;
    TForm26& form = session.Form();
    const TBitmap frame = CameraLikeFrame(Width, Height);
    form.Image1->Picture()->SetBitmap(std::make_unique<TBitmap>(frame));
    const std::vector<std::uint8_t> rgb = RgbRowsOf(frame);
    const std::string folder = session.HostPath(std::string(ProgramSession::Desktop) + "\\Fulgrenix");
    std::filesystem::create_directories(folder);
    const std::string floor_file = folder + "/floor.jpeg";
    std::vector<double> floor, writer;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        {
            const testing_support::JpegBuffer bare = EncodeJpeg(rgb.data(), Width, Height);
            WriteNewFile(floor_file, bare.data.get(), bare.size);
        }
        const double t1 = ThreadSeconds();
        SavePhoto(form.Image1, form.Image2, form.Label2, form.PhotoCount);
        const double t2 = ThreadSeconds();
        floor.push_back(t1 - t0);
        writer.push_back(t2 - t1);
        state.PauseTiming();
        std::filesystem::remove(floor_file);
        std::filesystem::remove(folder + "/" + PhotoFileName(form.PhotoCount));
        state.ResumeTiming();
    }
    const double floor_s = Median(floor), writer_s = Median(writer);
    state.counters["floor_ms"] = floor_s * 1e3;
    state.counters["writer_ms"] = writer_s * 1e3;
    state.counters["ratio"] = floor_s > 0 ? writer_s / floor_s : 0.0;
}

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
        const std::string next = folder + "/" + PhotoFileName(earlier + 1);
        if (!std::filesystem::exists(next)) state.SkipWithError("the save did not continue after the earlier photos");
        std::filesystem::remove(next);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_BareEncode_640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePhoto_640x480)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEncode_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePhoto_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePhotoVsFloor)
    ->ArgNames({"w", "h"})
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK(BM_FirstSaveAfterEarlierPhotos)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(50);
