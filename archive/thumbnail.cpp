/*
 * Puts a picture of the frame into Image2: none for a missing or empty bitmap, a full-size copy
 * when Stretch is off or Image2 has no area, else a 24-bit bitmap of Image2's size.
 */
#include "archive/thumbnail.h"

#include <memory>

void ShowThumbnail(TImage* Image2, const TPicture& Frame) {
    const TBitmap* Source = Frame.Graphic();
    if (Source == nullptr || Source->Empty()) {
        Image2->Picture()->SetBitmap(nullptr);
        return;
    }
    if (!Image2->Stretch() || Image2->Width() <= 0 || Image2->Height() <= 0) {
        Image2->Picture()->SetBitmap(std::make_unique<TBitmap>(*Source));
        return;
    }
    const int Width = Image2->Width(), Height = Image2->Height();
    auto Thumb = std::make_unique<TBitmap>(Width, Height, pf24bit);
    Thumb->Canvas()->StretchDraw(Rect(0, 0, Width, Height), *Source);
    Image2->Picture()->SetBitmap(std::move(Thumb));
}
