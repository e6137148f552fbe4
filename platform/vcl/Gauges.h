#pragma once
// The sample gauge: a value between a minimum and a maximum, shown as a
// percentage.

#include "platform/vcl/Controls.h"

enum class TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };
using enum TGaugeKind;

enum class TBorderStyle { bsNone, bsSingle };
using enum TBorderStyle;

class TGauge : public TGraphicControl {
public:
    explicit TGauge(TComponent* AOwner);

    int MinValue() const { return FMinValue; }
    int MaxValue() const { return FMaxValue; }
    int Progress() const { return FCurValue; }
    // Refused below MinValue with "La valeur doit être comprise entre %d et %d".
    void SetMaxValue(int Value);
    // Clamped into the range; redraws only when the percentage changes.
    void SetProgress(int Value);
    // 100 * (Progress - Min) / (Max - Min), truncated; 0 for an empty range.
    int PercentDone() const;

    TGaugeKind Kind() const { return FKind; }
    void SetKind(TGaugeKind Value) { FKind = Value; }
    TColor ForeColor() const { return FForeColor; }
    void SetForeColor(TColor Value) { FForeColor = Value; }
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value) { FBackColor = Value; }
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value) { FShowText = Value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }

    // How many redraws the value model asked for.
    int RedrawCount() const { return FRedrawCount; }

    // The bar's height in rows for a percentage, in an inner area `H` rows
    // high (the gauge's height less one).
    static int FillSize(int H, int Percent);
    // Three layers combined by exclusive-or: the base, the bar, the text.
    void Paint(TCanvas& Canvas) override;
    bool Opaque() const override { return true; }

private:
    void Refresh();

    int FMinValue = 0;
    int FMaxValue = 100;
    int FCurValue = 0;
    TGaugeKind FKind = gkHorizontalBar;
    TColor FForeColor = clBlack;
    TColor FBackColor = clWhite;
    bool FShowText = true;
    TBorderStyle FBorderStyle = bsSingle;
    int FRedrawCount = 0;
};
