#include "feedback/light_strip.h"

#include <memory>

namespace {

TBitmap* StripPicture(TImage* Image3) {
    TPicture* picture = Image3->Picture();
    if (picture->Graphic() == nullptr || picture->Graphic()->Empty()) {
        // 24 bits hold the strip's four colours exactly.
        auto strip = std::make_unique<TBitmap>(Image3->Width(), Image3->Height(), pf24bit);
        strip->Canvas()->Brush.Color = clWhite;
        strip->Canvas()->FillRect(Rect(0, 0, strip->Width(), strip->Height()));
        picture->SetBitmap(std::move(strip));
    }
    return picture->Graphic();
}

}  // namespace

void PaintStripColumn(TImage* Image3, int& StripColumn, TColor DotColor, TColor BackColor, int LightPercent) {
    TBitmap* strip = StripPicture(Image3);
    if (StripColumn == strip->Width()) StripColumn = 0;
    TCanvas* canvas = strip->Canvas();
    // The whole column first, so nothing of the dot one sweep earlier stays.
    for (int row = 0; row < strip->Height(); ++row) canvas->SetPixels(StripColumn, row, BackColor);
    canvas->SetPixels(StripColumn, 20 - LightPercent / 5, DotColor);
    ++StripColumn;
}
