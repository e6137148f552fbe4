#pragma once
// Colours, bitmaps with per-pixel canvas access, and pictures.

#include "platform/win/gdi.h"

#include <cstdint>
#include <functional>
#include <memory>

// 0x00BBGGRR: red in the lowest byte.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSkyBlue = 0xF0CAA6;
// System colours are references into the desktop's colour scheme.
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clNone = 0x1FFFFFFF;

// The desktop scheme's value for a colour (system colours resolved).
TColor ColorToRGB(TColor Color);

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };
using enum TPixelFormat;

int BitsPerPixelOf(TPixelFormat Format);
TPixelFormat PixelFormatOf(int BitsPerPixel);

class TBitmap;

class TCanvas {
public:
    explicit TCanvas(TBitmap& Owner) : FOwner(Owner) {}
    // Reading outside the bitmap gives 0xFFFFFFFF; writing outside does
    // nothing. Every write counts as a change of the bitmap.
    TColor Pixels(int X, int Y) const;
    void SetPixels(int X, int Y, TColor Color);

private:
    TBitmap& FOwner;
};

class TBitmap {
public:
    TBitmap();
    TBitmap(int AWidth, int AHeight, TPixelFormat AFormat = pfDevice);
    TBitmap(const TBitmap& Other);
    TBitmap& operator=(const TBitmap& Other);
    explicit TBitmap(win::Dib ADib);

    int Width() const { return FDib.width; }
    int Height() const { return FDib.height; }
    void SetWidth(int Value) { SetSize(Value, FDib.height); }
    void SetHeight(int Value) { SetSize(FDib.width, Value); }
    // Keeps the pixels that still fit; new ones are black.
    void SetSize(int AWidth, int AHeight);
    bool Empty() const { return FDib.width == 0 || FDib.height == 0; }

    TPixelFormat PixelFormat() const { return FFormat; }
    // Converts the pixels; the colours stay as the new depth can hold them.
    void SetPixelFormat(TPixelFormat Value);

    TCanvas* Canvas() { return &FCanvas; }
    std::uint8_t* ScanLine(int Row);
    const std::uint8_t* ScanLine(int Row) const;

    // The pixels as the emulated GDI holds them.
    const win::Dib& Dib() const { return FDib; }
    win::Dib& DibForWriting() { return FDib; }

    // Told after every change of the pixels or the size.
    std::function<void()> OnChange;
    void Changed() const {
        if (OnChange) OnChange();
    }

private:
    win::Dib FDib;
    TPixelFormat FFormat = pfDevice;
    TCanvas FCanvas;
};

class TPicture {
public:
    // The bitmap shown, or nullptr while the picture is empty.
    TBitmap* Graphic() const { return FBitmap.get(); }
    // The bitmap, made empty on first use as the component library does.
    TBitmap* Bitmap();
    void SetBitmap(std::unique_ptr<TBitmap> Value);
    void Assign(const TPicture& Source);

    std::function<void()> OnChange;

private:
    void Hook();
    std::unique_ptr<TBitmap> FBitmap;
};
