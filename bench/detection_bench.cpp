// Baselines for the detection tick's own work on a 640 x 480 frame.

#include "detection/brightness.h"
#include "support/program_fixture.h"

#include <benchmark/benchmark.h>

using testing_support::ProgramSession;
using testing_support::SolidFrame;

static void BM_MeasureBrightness(benchmark::State& state) {
    ProgramSession session;
    TImage* image = session.Form().Image1;
    image->Picture()->SetBitmap(std::make_unique<TBitmap>(SolidFrame(640, 480, 0x203040)));
    for (auto _ : state) benchmark::DoNotOptimize(MeasureBrightness(image, session.Form().Label4));
}
BENCHMARK(BM_MeasureBrightness);

// One whole tick, from the clipboard to the trigger decision.
static void BM_OneTick640x480(benchmark::State& state) {
    ProgramSession session;
    session.PutOnClipboard(SolidFrame(640, 480, 0x203040));
    TForm26& form = session.Form();
    for (auto _ : state) form.Timer1Timer(form.Timer1);
    state.counters["frames"] = form.FrameCount;
}
BENCHMARK(BM_OneTick640x480);
