/*
 * Exercises the component layer and its simulated machine: owners destroying what they own, Format
 * filling directives, canvas pixel access at and past the edges, bitmap change events and depth
 * conversion, the gauge's range and redraw rules, and the timer's switching, resource failure and
 * error reporting. The gauge and timer fixtures each own a win::Machine, and simulated time passes
 * only inside machine.RunFor, so timer ticks arrive only there. The Probe destructor writes
 * through a global pointer, which each test that makes Probes must set first and clear afterwards.
 */
#include "platform/vcl/Classes.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Gauges.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/machine.h"
#include "platform/win/timer_table.h"

#include "tools/error_box_operator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The Probe destructor appends through this pointer, so it must point at a live vector whenever a
// Probe is destroyed.
std::vector<std::string>* g_destroyed = nullptr;

class Probe : public TComponent {
public:
    using TComponent::TComponent;
    // The derived destructor body runs before TComponent's own destructor frees any owned
    // components, so a Probe's name is recorded before the names of the components it owns.
    ~Probe() override { g_destroyed->push_back(Name()); }
};

// Trace: the owner holds first, second and third, and second owns inner. The owner destroys third,
// then second, whose name is recorded before it frees inner, then first.
TEST(Components, OwnerDestroysItsComponentsNewestFirst) {
    std::vector<std::string> destroyed;
    g_destroyed = &destroyed;
    {
        // The owner lives in an inner block so that its destructor, and every Probe destructor,
        // has run before the check below.
        TComponent owner(nullptr);
        TComponent::Create<Probe>(&owner, "first");
        Probe* second = TComponent::Create<Probe>(&owner, "second");
        TComponent::Create<Probe>(second, "inner");
        TComponent::Create<Probe>(&owner, "third");
        EXPECT_EQ(owner.FindComponent("second"), second);
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"third", "second", "inner", "first"}));
    g_destroyed = nullptr;
}

// Arguments fill %d and %s in order and %% gives a literal percent sign. A directive with no
// argument left, or with an argument of the wrong kind, is kept as written.
TEST(Format, FillsDirectivesInOrder) {
    EXPECT_EQ(Format("La valeur doit être comprise entre %d et %d", {1, 2147483647}),
              "La valeur doit être comprise entre 1 et 2147483647");
    EXPECT_EQ(Format("Impossible de créer le fichier \"%s\". %s", {"C:\\a", "Accès refusé"}),
              "Impossible de créer le fichier \"C:\\a\". Accès refusé");
    EXPECT_EQ(Format("%d%%", {57}), "57%");
    EXPECT_EQ(Format("Erreur JPEG #%d", {-3}), "Erreur JPEG #-3");
    EXPECT_EQ(Format("%s and %d", {"x"}), "x and %d") << "a missing argument is not invented";
    EXPECT_EQ(Format("%d", {"text"}), "%d") << "an argument of the wrong kind is not converted";
}

// On a 4 x 3 bitmap only x 0..3 and y 0..2 are inside. Writes outside are dropped and reads
// outside return 0xFFFFFFFF. Pixel (0, 0) still reads black, so no stray write has wrapped onto
// it.
TEST(Canvas, ReadsOutsideGiveInvalidColourAndWritesOutsideDoNothing) {
    TBitmap bitmap(4, 3, pf24bit);
    bitmap.Canvas()->SetPixels(3, 2, clRed);
    bitmap.Canvas()->SetPixels(4, 0, clWhite);
    bitmap.Canvas()->SetPixels(-1, 0, clWhite);
    bitmap.Canvas()->SetPixels(0, 3, clWhite);
    EXPECT_EQ(bitmap.Canvas()->Pixels(3, 2), clRed);
    EXPECT_EQ(bitmap.Canvas()->Pixels(0, 0), clBlack);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{4, 0}, {-1, 0}, {0, 3}, {0, -1}})
        EXPECT_EQ(bitmap.Canvas()->Pixels(x, y), 0xFFFFFFFFu) << x << "," << y;
    // The row bytes are blue, green, red.
    EXPECT_EQ(bitmap.ScanLine(2)[9], 0x00);
    // Pixel x = 3 starts at byte 3 * 3 = 9 of its row, so for clRed byte 9 (blue) is 0 and byte 11
    // (red) is 0xFF.
    EXPECT_EQ(bitmap.ScanLine(2)[11], 0xFF);
}

// The non-const ScanLine counts as a write and calls OnChange with a null area, meaning the whole
// bitmap. The const overload reached through the reference calls nothing.
TEST(Bitmap, ARowTakenForWritingCountsAsAChangeAndOneForReadingDoesNot) {
    TBitmap bitmap(4, 3, pf24bit);
    std::vector<bool> whole;
    bitmap.OnChange = [&](const TRect* Area) { whole.push_back(Area == nullptr); };
    const TBitmap& reading = bitmap;
    EXPECT_EQ(reading.ScanLine(1)[0], 0x00);
    EXPECT_TRUE(whole.empty());
    // Byte 0 is the blue of pixel (0, 1). TColor keeps blue in its third byte, so the pixel reads
    // 0xFF0000.
    bitmap.ScanLine(1)[0] = 0xFF;
    EXPECT_EQ(whole, std::vector<bool>{true});
    EXPECT_EQ(bitmap.Canvas()->Pixels(0, 1), 0xFF0000u);
}

// For each depth, the colours go into row 1 of a bitmap as wide as the list, the bitmap is
// converted to 24 bits, and each colour must read back unchanged.
TEST(Bitmap, EveryDepthConvertsTo24BitsWithTheSameColours) {
    // Colours each depth can hold exactly.
    struct Case {
        TPixelFormat format;
        std::vector<TColor> colours;
    };
    const std::vector<Case> cases = {
        {pf1bit, {clBlack, clWhite}},
        {pf4bit, {clBlack, clWhite, 0x888888}},
        {pf8bit, {clBlack, clWhite, 0x808080, 0x010101}},
        {pf15bit, {clBlack, clWhite, clRed, clBlue, clLime, 0x848484}},
        {pf16bit, {clBlack, clWhite, clRed, clBlue, clLime, 0x848284}},
        {pf32bit, {clBlack, clWhite, clRed, clSkyBlue, 0x123456}},
        {pf24bit, {clSkyBlue, 0x010203}},
    };
    for (const Case& c : cases) {
        TBitmap bitmap(static_cast<int>(c.colours.size()), 2, c.format);
        for (std::size_t i = 0; i < c.colours.size(); ++i)
            bitmap.Canvas()->SetPixels(static_cast<int>(i), 1, c.colours[i]);
        // The conversion must change both the reported format and the DIB's bits per pixel while
        // keeping the width and height.
        bitmap.SetPixelFormat(pf24bit);
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
        EXPECT_EQ(bitmap.Dib().bits_per_pixel, 24);
        EXPECT_EQ(bitmap.Width(), static_cast<int>(c.colours.size()));
        EXPECT_EQ(bitmap.Height(), 2);
        for (std::size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_EQ(bitmap.Canvas()->Pixels(static_cast<int>(i), 1), c.colours[i])
                << "depth " << BitsPerPixelOf(c.format) << " colour " << i;
    }
}

// The DIB is built by hand: pixel 1 holds palette index 7. TColor keeps red in its low byte while
// the palette entry keeps blue there, so 0x00FF8000 reads as 0x0080FF before and after the 24-bit
// conversion.
TEST(Bitmap, PaletteBitmapsShowTheirPaletteColours) {
    win::Dib dib = win::Dib::Make(2, 1, 8);
    dib.palette[7] = 0x00FF8000;  // RGBQUAD order: red FF, green 80, blue 00
    dib.bits[1] = 7;
    TBitmap bitmap(dib);
    EXPECT_EQ(bitmap.PixelFormat(), pf8bit);
    EXPECT_EQ(bitmap.Canvas()->Pixels(1, 0), 0x0080FFu);
    bitmap.SetPixelFormat(pf24bit);
    EXPECT_EQ(bitmap.Canvas()->Pixels(1, 0), 0x0080FFu);
}

// The members are built in order: machine, then the owner, then the gauge it owns. They are
// destroyed in reverse, so the owner frees the gauge while the machine still exists.
class GaugeModel : public ::testing::Test {
protected:
    win::Machine machine;
    TComponent owner{nullptr};
    TGauge* gauge = TComponent::Create<TGauge>(&owner, "Gauge1");
};

// A refused maximum throws EInvalidOperation with the range message and leaves both the maximum
// and the progress as they were.
TEST_F(GaugeModel, MaximumBelowMinimumIsRefusedAndChangesNothing) {
    gauge->SetMaxValue(510000);
    gauge->SetProgress(1000);
    try {
        gauge->SetMaxValue(-1);
        FAIL() << "no error raised";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "La valeur doit être comprise entre 1 et 2147483647");
    }
    EXPECT_EQ(gauge->MaxValue(), 510000);
    EXPECT_EQ(gauge->Progress(), 1000);
}

// Trace: maximum 500 and progress 400, then a maximum of 300 pulls progress to 300, which is 100
// %. A maximum of 0 reads 0 % instead of dividing by zero.
TEST_F(GaugeModel, LoweringTheMaximumPullsProgressDown) {
    gauge->SetMaxValue(500);
    gauge->SetProgress(400);
    gauge->SetMaxValue(300);
    EXPECT_EQ(gauge->Progress(), 300);
    EXPECT_EQ(gauge->PercentDone(), 100);
    gauge->SetMaxValue(0);
    EXPECT_EQ(gauge->PercentDone(), 0) << "an empty range reads 0";
}

// Trace with maximum 510000: 600000 clamps to 510000 (100 %) and -5 clamps to 0 (0 %), two
// redraws. 5099 * 100 / 510000 still truncates to 0, so no redraw. 5100 gives exactly 1 %, so one
// more.
TEST_F(GaugeModel, ProgressIsClampedAndRedrawsOnlyWhenThePercentageMoves) {
    gauge->SetMaxValue(510000);
    const int redraws = gauge->RedrawCount();
    gauge->SetProgress(600000);
    EXPECT_EQ(gauge->Progress(), 510000);
    gauge->SetProgress(-5);
    EXPECT_EQ(gauge->Progress(), 0);
    EXPECT_EQ(gauge->RedrawCount(), redraws + 2);
    gauge->SetProgress(5099);  // still 0 %
    EXPECT_EQ(gauge->Progress(), 5099);
    EXPECT_EQ(gauge->RedrawCount(), redraws + 2);
    gauge->SetProgress(5100);  // 1 %
    EXPECT_EQ(gauge->RedrawCount(), redraws + 3);
}

// 1073741823 * 100 overflows a 32-bit int. In 64 bits, 107374182300 / 2147483647 truncates to 49.
TEST_F(GaugeModel, PercentageNeedsSixtyFourBitArithmetic) {
    gauge->SetMaxValue(2147483647);
    gauge->SetProgress(2147483647 / 2);
    EXPECT_EQ(gauge->PercentDone(), 49);
}

// The timer starts enabled; every test counts its handler's calls in ticks.
class TimerComponent : public ::testing::Test {
protected:
    win::Machine machine;
    TComponent owner{nullptr};
    TTimer* timer = TComponent::Create<TTimer>(&owner, "Timer1");
    int ticks = 0;
};

// Trace with interval 100: 60 ms, then an enable that changes nothing, then 40 ms reach 100 for
// tick 1. Two disables, 30 ms, then an enable starts a fresh 100 ms, so 99 ms give nothing and the
// 100th gives tick 2.
TEST_F(TimerComponent, SwitchingActsOnlyOnARealChange) {
    timer->SetInterval(100);
    timer->SetOnTimer([this](TObject*) { ++ticks; });
    machine.RunFor(60);
    timer->SetEnabled(true);  // already on: the count is not restarted
    machine.RunFor(40);
    EXPECT_EQ(ticks, 1);
    timer->SetEnabled(false);
    timer->SetEnabled(false);
    machine.RunFor(30);
    timer->SetEnabled(true);  // a fresh full interval
    machine.RunFor(99);
    EXPECT_EQ(ticks, 1);
    machine.RunFor(1);
    EXPECT_EQ(ticks, 2);
}

// The limit equals the timers already taken, so the enable cannot get one. It throws, yet Enabled
// stays true and no tick comes. Because an enable while already on does nothing, the retry needs
// off and then on; with the interval left as created, 1000 ms then give one tick.
TEST_F(TimerComponent, NoTimerLeftRaisesAndLeavesTheTimerMarkedOn) {
    timer->SetEnabled(false);
    timer->SetOnTimer([this](TObject*) { ++ticks; });
    machine.LimitTimers(machine.TimerCount());
    try {
        timer->SetEnabled(true);
        FAIL() << "no error raised";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "Pas assez de timers disponibles");
    }
    EXPECT_TRUE(timer->Enabled());
    machine.RunFor(2000);
    EXPECT_EQ(ticks, 0);
    // Off and on again tries anew.
    machine.LimitTimers(100);
    timer->SetEnabled(false);
    timer->SetEnabled(true);
    machine.RunFor(1000);
    EXPECT_EQ(ticks, 1);
}

// With a 50 ms interval, 120 ms give ticks at 50 and 100. Each throw is reported to the
// application and the timer goes on.
TEST_F(TimerComponent, HandlerErrorsAreReportedAndTheTimerKeepsRunning) {
    ErrorBoxOperator error_boxes;
    TApplication app(nullptr);
    timer->SetInterval(50);
    timer->SetOnTimer([this](TObject*) {
        ++ticks;
        throw Exception("boom");
    });
    machine.RunFor(120);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(app.ErrorReports(), (std::vector<std::string>{"boom", "boom"}));
}

// Once the timer is removed, the machine holds no timer at all, and 200 ms, four intervals, bring
// no tick.
TEST_F(TimerComponent, DestroyedTimerStops) {
    timer->SetInterval(50);
    timer->SetOnTimer([this](TObject*) { ++ticks; });
    owner.RemoveComponent(timer);
    machine.RunFor(200);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(machine.TimerCount(), 0u);
}

}  // namespace
