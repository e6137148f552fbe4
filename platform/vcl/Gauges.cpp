/*
 * Keeps a value between a minimum and a maximum and draws it as a bar filled from the bottom, with
 * an optional percentage caption. Setters clamp or refuse values and redraw at once, counting each
 * redraw. A progress change that leaves the truncated percentage unchanged draws nothing. Painting
 * builds the picture off-screen from a black base, the bar and the text combined by exclusive-or,
 * then copies it onto the canvas in one step.
 */
#include "platform/vcl/Gauges.h"

#include "platform/vcl/SysUtils.h"

#include <climits>

namespace {
const char* const kOutOfRange = "La valeur doit être comprise entre %d et %d";
}

TGauge::TGauge(TComponent* AOwner) : TGraphicControl(AOwner) {}

void TGauge::SetMaxValue(int Value) {
    if (Value == FMaxValue) return;
    if (Value < FMinValue) throw EInvalidOperation(Format(kOutOfRange, {FMinValue + 1, INT_MAX}));
    FMaxValue = Value;
    // Lowering the maximum pulls the value down with it: maximum 40 with progress 70 leaves 40.
    if (FCurValue > Value) FCurValue = Value;
    Refresh();
}

void TGauge::SetProgress(int Value) {
    if (Value < FMinValue)
        Value = FMinValue;
    else if (Value > FMaxValue)
        Value = FMaxValue;
    if (Value == FCurValue) return;
    const int before = PercentDone();
    FCurValue = Value;
    // With range 0..1000, moving from 500 to 504 stays at 50%, so no redraw.
    if (PercentDone() != before) Refresh();
}

int TGauge::PercentDone() const {
    // The spans are computed in 64 bits: from INT_MIN to INT_MAX the span is 4294967295, which int
    // cannot hold.
    const long long x = static_cast<long long>(FCurValue) - FMinValue;
    const long long z = static_cast<long long>(FMaxValue) - FMinValue;
    if (z == 0) return 0;
    return static_cast<int>(100 * x / z);
}

void TGauge::Refresh() {
    ++FRedrawCount;
    // Redrawn at once, not at the next repaint.
    Invalidate();
    Update();
}

int TGauge::FillSize(int H, int Percent) {
    // In extended precision, as the gauge has always computed it.
    const long double fraction = static_cast<long double>(Percent) * 0.01L;
    int fill = static_cast<int>(static_cast<long double>(H) * fraction);
    // With H 11, 50% gives 5 rows and 100% gives 11, capped to 10.
    if (fill >= H) fill = H - 1;
    return fill;
}

void TGauge::Paint(TCanvas& Canvas) {
    const int width = Width(), height = Height();
    if (width <= 0 || height <= 0) return;
    const int p = PercentDone();
    // The inner rectangle: a one-pixel frame less on each side, right and
    // bottom exclusive.
    const TRect inner = Rect(1, 1, width - 1, height - 1);
    const int W = inner.right - inner.left + 1, H = inner.bottom - inner.top + 1;

    TBitmap picture(width, height, pf24bit);  // the base: all black
    TBitmap bar(width, height, pf24bit);
    bar.Canvas()->Brush.Color = FBackColor;
    bar.Canvas()->FillRect(inner);
    const int fill = FillSize(H, p);
    bar.Canvas()->Brush.Color = FForeColor;
    // The bar runs from row H - fill up to H, exclusive.
    bar.Canvas()->FillRect(Rect(1, H - fill, W, H));
    picture.Canvas()->CopyMode = cmSrcInvert;
    picture.Canvas()->Draw(0, 0, bar);

    if (FShowText) {
        // The text layer starts black like the base, so under exclusive-or only the white glyphs
        // invert what lies beneath them.
        TBitmap text(width, height, pf24bit);
        TCanvas& t = *text.Canvas();
        t.Font.Assign(EffectiveFont());
        t.Font.SetColor(clWhite);
        t.Brush.Style = bsClear;
        const std::string caption = Format("%d%%", {p});
        const int x = (W - t.TextWidth(caption)) / 2, y = (H - t.TextHeight(caption)) / 2;
        t.TextRect(inner, x, y, caption);
        picture.Canvas()->Draw(0, 0, text);
    }
    Canvas.CopyMode = cmSrcCopy;
    Canvas.Draw(0, 0, picture);
}
