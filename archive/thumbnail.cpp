#include "archive/thumbnail.h"

#include <cstdint>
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
    const win::Dib& From = Source->Dib();
    auto Thumb = std::make_unique<TBitmap>(Width, Height, pf24bit);
    win::Dib& To = Thumb->DibForWriting();
    for (int y = 0; y < Height; ++y) {
        const int sy = static_cast<int>(static_cast<std::int64_t>(y) * From.height / Height);
        std::uint8_t* Row = To.Row(y);
        for (int x = 0; x < Width; ++x) {
            const int sx = static_cast<int>(static_cast<std::int64_t>(x) * From.width / Width);
            const COLORREF c = win::GetDibPixel(From, sx, sy);
            Row[3 * x] = static_cast<std::uint8_t>(c >> 16);
            Row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
            Row[3 * x + 2] = static_cast<std::uint8_t>(c);
        }
    }
    Image2->Picture()->SetBitmap(std::move(Thumb));
}
