// Repainting the main window: all of it, and what one tick changes (the
// live picture, two labels, the gauge, one strip column; with a photo also
// the thumbnail and the photo count). Both in turn in every iteration, so
// tick_share is the per-tick repaint as a share of the full one.

#include "camera_frames.h"
#include "ratio_timing.h"
#include "support/program_fixture.h"

#include "feedback/light_strip.h"
#include "platform/win/painting.h"
#include "platform/win/winuser.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bench_support::Median;
using bench_support::ThreadSeconds;

std::int64_t AreaOf(const std::vector<RECT>& rects) {
    std::int64_t area = 0;
    for (const RECT& r : rects) area += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
    return area;
}

// What a tick changes, without the tick's own work.
void ChangeAsATickDoes(TForm26& form, int n, bool photo) {
    form.Image1->Invalidate();  // a new frame
    form.Label1->SetCaption(std::to_string(n));
    form.Label4->SetCaption(std::to_string(n % 500));
    form.Gauge1->Invalidate();
    if (photo) {
        form.Image2->Invalidate();
        form.Label2->SetCaption(std::to_string(n));
    }
    PaintStripColumn(form.Image3, form.StripColumn, photo ? clBlue : clRed, photo ? clYellow : clWhite, n % 100);
}

void BM_Repaint(benchmark::State& state) {
    const bool photo = state.range(0) != 0;
    testing_support::ProgramSession session;
    TForm26& form = session.Form();
    form.Image1->Picture()->SetBitmap(std::make_unique<TBitmap>(bench_support::CameraLikeFrame(640, 480)));
    form.Image2->Picture()->SetBitmap(std::make_unique<TBitmap>(bench_support::CameraLikeFrame(80, 60)));
    session.Machine().RunUntilIdle();
    const HWND window = form.Handle();
    std::vector<double> full, tick;
    std::int64_t tick_area = 0, full_area = 0;
    int n = 0;
    for (auto _ : state) {
        InvalidateRect(window, nullptr, FALSE);
        win::TakePresentedRects(window);
        const double t0 = ThreadSeconds();
        UpdateWindow(window);
        const double t1 = ThreadSeconds();
        full_area = AreaOf(win::TakePresentedRects(window));
        ChangeAsATickDoes(form, ++n, photo);
        const double t2 = ThreadSeconds();
        UpdateWindow(window);
        const double t3 = ThreadSeconds();
        tick_area = AreaOf(win::TakePresentedRects(window));
        full.push_back(t1 - t0);
        tick.push_back(t3 - t2);
    }
    if (tick_area == 0 || full_area == 0) state.SkipWithError("nothing was repainted");
    const double full_s = Median(full), tick_s = Median(tick);
    state.counters["full_us"] = full_s * 1e6;
    state.counters["tick_us"] = tick_s * 1e6;
    state.counters["tick_share"] = full_s > 0 ? tick_s / full_s : 0.0;
    state.counters["tick_area_share"] = full_area > 0 ? static_cast<double>(tick_area) / full_area : 0.0;
}
BENCHMARK(BM_Repaint)->ArgNames({"photo"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
