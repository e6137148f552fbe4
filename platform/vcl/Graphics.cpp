/*
 * Colours, pixel formats and bitmaps: a TBitmap owns one win::Dib and a TCanvas bound to it, and
 * every change to the pixels reaches the bitmap's OnChange. TPicture holds at most one bitmap and
 * passes that bitmap's OnChange on to its own. When win::Dib refuses to make or convert pixels
 * with std::invalid_argument, the program sees EInvalidGraphic instead.
 */
#include "platform/vcl/Graphics.h"

#include "platform/vcl/SysUtils.h"
#include "platform/win/draw.h"

#include <stdexcept>

TColor ColorToRGB(TColor Color) {
    // A top byte of 0x80 marks a system colour whose low byte is the scheme index, so clBtnFace
    // (0x8000000F) asks GetSysColor for 15. Any other value loses its top byte, so clNone
    // (0x1FFFFFFF) comes out as 0xFFFFFF.
    if ((Color & 0xFF000000) == 0x80000000) return GetSysColor(static_cast<int>(Color & 0xFF));
    return Color & 0x00FFFFFF;
}

int BitsPerPixelOf(TPixelFormat Format) {
    switch (Format) {
        case pf1bit: return 1;
        case pf4bit: return 4;
        case pf8bit: return 8;
        case pf15bit: return 15;
        case pf16bit: return 16;
        case pf24bit: return 24;
        case pf32bit:
        case pfDevice: return 32;
    }
    return 32;
}

TPixelFormat PixelFormatOf(int BitsPerPixel) {
    switch (BitsPerPixel) {
        case 1: return pf1bit;
        case 4: return pf4bit;
        case 8: return pf8bit;
        case 15: return pf15bit;
        case 16: return pf16bit;
        case 24: return pf24bit;
        // Any depth not listed, 32 included, gives pf32bit, so pfDevice turns into pf32bit on a
        // round trip through bits.
        default: return pf32bit;
    }
}

namespace {

// The emulated GDI refuses a bitmap it cannot trust; to the program that
// is a graphic error like any other.
template <class Make>
win::Dib GraphicOrRaise(Make make) {
    try {
        return make();
    } catch (const std::invalid_argument& E) {
        throw EInvalidGraphic(E.what());
    }
}

}  // namespace

TCanvas::TCanvas(TBitmap& Owner) : FTarget(&Owner.FDib), FOwner(&Owner) {}

void TCanvas::Changed() const {
    if (FOwner != nullptr) FOwner->Changed();
}

void TCanvas::Changed(const TRect& Area) const {
    if (FOwner != nullptr) FOwner->Changed(Area);
}

TColor TCanvas::Pixels(int X, int Y) const { return win::GetDibPixel(*FTarget, X, Y); }

void TCanvas::SetPixels(int X, int Y, TColor Color) {
    if (!FTarget->Contains(X, Y)) return;
    win::SetDibPixel(*FTarget, X, Y, ColorToRGB(Color));
    // Reports only the written pixel: writing (3, 4) tells the owner of {3, 4, 4, 5}.
    Changed(TRect{X, Y, X + 1, Y + 1});
}

TBitmap::TBitmap() : TBitmap(0, 0, pfDevice) {}

TBitmap::TBitmap(int AWidth, int AHeight, TPixelFormat AFormat)
    : FDib(GraphicOrRaise([&] { return win::Dib::Make(AWidth, AHeight, BitsPerPixelOf(AFormat)); })),
      FFormat(AFormat),
      FCanvas(*this) {}

// Pixels that come from elsewhere (the clipboard) are checked here, once.
TBitmap::TBitmap(win::Dib ADib)
    : FDib(GraphicOrRaise([&] {
          win::CheckDibLayout(ADib);
          return std::move(ADib);
      })),
      FFormat(PixelFormatOf(FDib.bits_per_pixel)),
      FCanvas(*this) {}

// Each copy gets its own canvas on its own pixels; the listener and the canvas's brush and font
// are not copied.
TBitmap::TBitmap(const TBitmap& Other) : FDib(Other.FDib), FFormat(Other.FFormat), FCanvas(*this) {}

TBitmap& TBitmap::operator=(const TBitmap& Other) {
    if (this != &Other) {
        FDib = Other.FDib;
        FFormat = Other.FFormat;
        Changed();
    }
    return *this;
}

void TBitmap::SetSize(int AWidth, int AHeight) {
    if (AWidth == FDib.width && AHeight == FDib.height) return;
    // The new pixels are made before anything changes, so a refused size raises and leaves the
    // bitmap as it was.
    win::Dib resized = GraphicOrRaise([&] { return win::Dib::Make(AWidth, AHeight, FDib.bits_per_pixel); });
    resized.palette = FDib.palette;
    const int rows = std::min(resized.height, FDib.height);
    const int bytes = std::min(resized.stride, FDib.stride);
    for (int y = 0; y < rows; ++y) std::copy_n(FDib.Row(y), bytes, resized.Row(y));
    FDib = std::move(resized);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == FFormat) return;
    const int bits = BitsPerPixelOf(Value);
    // pfDevice and pf32bit share 32 bits, so switching between them converts nothing but still
    // reports a change.
    if (bits != FDib.bits_per_pixel) FDib = GraphicOrRaise([&] { return win::ConvertDib(FDib, bits); });
    FFormat = Value;
    Changed();
}

win::Dib TBitmap::ReleaseDib() {
    win::Dib released = std::move(FDib);
    // The bitmap is left 0 by 0 at the same depth, and FFormat is kept.
    FDib = win::Dib::Make(0, 0, released.bits_per_pixel);
    Changed();
    return released;
}

std::uint8_t* TBitmap::ScanLine(int Row) {
    // The change is reported before the caller writes; the const overload reports nothing.
    Changed();
    return FDib.Row(Row);
}
const std::uint8_t* TBitmap::ScanLine(int Row) const { return FDib.Row(Row); }

TBitmap* TPicture::Bitmap() {
    if (!FBitmap) {
        FBitmap = std::make_unique<TBitmap>();
        Hook();
    }
    return FBitmap.get();
}

void TPicture::SetBitmap(std::unique_ptr<TBitmap> Value) {
    FBitmap = std::move(Value);
    // A null bitmap is accepted: Hook then does nothing, and listeners still get nullptr. The
    // hooked bitmap's handler refers back to this picture.
    Hook();
    if (OnChange) OnChange(nullptr);
}

void TPicture::Hook() {
    if (FBitmap)
        FBitmap->OnChange = [this](const TRect* Area) {
            if (OnChange) OnChange(Area);
        };
}
