#include "archive/thumbnail.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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
    std::vector<int> Columns(static_cast<std::size_t>(Width));
    for (int x = 0; x < Width; ++x) Columns[x] = static_cast<int>(static_cast<std::int64_t>(x) * From.width / Width);
    for (int y = 0; y < Height; ++y) {
        const int sy = static_cast<int>(static_cast<std::int64_t>(y) * From.height / Height);
        std::uint8_t* Row = To.Row(y);
        if (From.bits_per_pixel == 24) {
            const std::uint8_t* FromRow = From.Row(sy);
            for (int x = 0; x < Width; ++x) std::memcpy(Row + 3 * x, FromRow + 3 * Columns[x], 3);
            continue;
        }
        for (int x = 0; x < Width; ++x) {
            const COLORREF c = win::GetDibPixel(From, Columns[x], sy);
            Row[3 * x] = static_cast<std::uint8_t>(c >> 16);
            Row[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
            Row[3 * x + 2] = static_cast<std::uint8_t>(c);
        }
    }
    Image2->Picture()->SetBitmap(std::move(Thumb));
}
