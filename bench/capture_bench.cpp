// The cost of bringing one camera frame into Image1, beside the floor it
// cannot go under: the one whole-frame copy it makes (the clipboard's
// bitmap into Image1, which keeps its own; the capture window hands the
// frame the camera wrote to the clipboard as it is), measured as a plain
// memcpy of the same frame. And the frame's way on to the screen, with the
// copies of its pixels counted by where they lie.

#include "capture/frame_transfer.h"
#include "platform/host/camera.h"
#include "platform/win/gdi.h"
#include "platform/win/painting.h"
#include "platform/win/winuser.h"
#include "support/program_fixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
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
        if (out.width != picture_.width || out.height != picture_.height) host::copy_picture(picture_, out);
        written_ = out.bgr.data();
        return true;
    }
    std::string describe() const override { return "still"; }
    // Where the last grab's picture lies.
    const std::uint8_t* Written() const { return written_; }

private:
    host::Frame picture_;
    const std::uint8_t* written_ = nullptr;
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
// Rows of 637 pixels need padding in a bitmap; rows of 640 need none.
BENCHMARK(BM_FetchFrame)->Args({640, 480})->Args({637, 479})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The same with the storm simulator, which draws every frame anew: the
// camera's own work and the frame's way into Image1.
void BM_FetchStormFrame(benchmark::State& state) {
    const std::string setting = "storm:" + std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) + ":1";
    testing_support::ProgramSession session([&] { return host::open_camera(setting); });
    TImage* image = session.Form().Image1;
    // A frame every 41 ms: quiet sky and flashes in their natural mix.
    std::int64_t now = session.Machine().SystemClock().NowMs();
    for (auto _ : state) {
        session.Machine().SystemClock().AdvanceTo(now += 41);
        FetchFrame(image);
        benchmark::DoNotOptimize(image->Picture()->Graphic());
    }
    if (image->Picture()->Graphic()->Width() != state.range(0))
        state.SkipWithError("the camera's frame did not arrive");
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 3);
}
BENCHMARK(BM_FetchStormFrame)->Args({640, 480})->Args({637, 479})->Unit(benchmark::kMicrosecond);

void BM_OneFrameCopy(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * state.range(1) * 3;
    const host::Frame source = StillPicture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<std::uint8_t> a(bytes);
    for (auto _ : state) {
        std::memcpy(a.data(), source.bgr.data(), bytes);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_OneFrameCopy)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// A tick's frame from the camera to the main window's picture: fetched,
// then painted. frame_copies counts the places the frame's pixels are
// copied to on the way: the camera's storage, the clipboard's bitmap,
// Image1's bitmap and the window's own picture, each a copy when its
// pixels lie elsewhere than the step before. The host showing the window's
// picture is the screen's own step and not counted.
void BM_FrameToScreen(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    StillCamera* camera = nullptr;
    testing_support::ProgramSession session([&] {
        auto made = std::make_unique<StillCamera>(width, height);
        camera = made.get();
        return made;
    });
    TForm26& form = session.Form();
    const HWND window = form.Handle();
    for (auto _ : state) {
        FetchFrame(form.Image1);
        UpdateWindow(window);
        benchmark::DoNotOptimize(win::WindowSurface(window));
    }
    const TBitmap* shown = form.Image1->Picture()->Graphic();
    const win::Dib* clipboard = win::emulation::GetDibOfBitmap(session.Machine().AnotherProgram().ClipboardBitmap());
    const win::Dib* surface = win::WindowSurface(window);
    if (camera == nullptr || shown == nullptr || clipboard == nullptr || surface == nullptr ||
        shown->Width() != width) {
        state.SkipWithError("the camera's frame did not arrive");
        return;
    }
    // Image1's picture is painted at its place in the window: its first
    // pixel there is the frame's first.
    const POINT at{form.Image1->Left(), form.Image1->Top()};
    const std::uint8_t* on_screen = surface->Row(at.y) + static_cast<std::size_t>(at.x) * 4;
    if (on_screen[0] != shown->Dib().bits[0] || on_screen[1] != shown->Dib().bits[1]) {
        state.SkipWithError("the frame is not in the window's picture");
        return;
    }
    const std::uint8_t* places[] = {camera->Written(), clipboard->bits.data(), shown->Dib().bits.data(),
                                    surface->bits.data()};
    int copies = 0;
    for (std::size_t i = 1; i < std::size(places); ++i) copies += places[i] != places[i - 1] ? 1 : 0;
    state.counters["frame_copies"] = copies;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(width) * height * 3);
}
BENCHMARK(BM_FrameToScreen)->Args({640, 480})->Args({637, 479})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
