// The cost of bringing one camera frame into Image1, beside the floor it
// cannot go under: the three whole-frame copies it makes (capture buffer to
// clipboard bitmap, clipboard bitmap to Image1, and the copy the 24-bit
// form stands for), measured as plain memcpy of the same frame.

#include "capture/frame_transfer.h"
#include "platform/host/camera.h"
#include "support/program_fixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

host::Frame StillPicture(int width, int height) {
    host::Frame f{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (std::size_t i = 0; i < f.bgr.size(); ++i) f.bgr[i] = static_cast<std::uint8_t>(i * 131 >> 7);
    return f;
}

// Delivers one fixed picture. Once the capture buffer holds it, a grab has
// nothing left to write, so the driver adds no cost of its own and what is
// measured is the frame transfer alone.
class StillCamera : public host::Camera {
public:
    StillCamera(int width, int height) : picture_(StillPicture(width, height)) {}
    bool grab(std::int64_t, host::Frame& out) override {
        if (out.width != picture_.width || out.height != picture_.height) out = picture_;
        return true;
    }
    std::string describe() const override { return "still"; }

private:
    host::Frame picture_;
};

void BM_FetchFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    testing_support::ProgramSession session([=] { return std::make_unique<StillCamera>(width, height); });
    TImage* image = session.Form().Image1;
    for (auto _ : state) {
        FetchFrame(image);
        benchmark::DoNotOptimize(image->Picture()->Graphic());
    }
    if (image->Picture()->Graphic()->Width() != width) state.SkipWithError("the camera's frame did not arrive");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(width) * height * 3);
}
BENCHMARK(BM_FetchFrame)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_ThreeFrameCopies(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * state.range(1) * 3;
    const host::Frame source = StillPicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint8_t> a(bytes), b(bytes), c(bytes);
    for (auto _ : state) {
        std::memcpy(a.data(), source.bgr.data(), bytes);
        std::memcpy(b.data(), a.data(), bytes);
        std::memcpy(c.data(), b.data(), bytes);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ThreeFrameCopies)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
