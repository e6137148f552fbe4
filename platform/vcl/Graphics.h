#pragma once
// Colours, bitmaps with per-pixel canvas access, and pictures.

#include "platform/win/draw.h"
#include "platform/win/gdi.h"
#include "platform/win/text.h"
#include "platform/win/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>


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

// An icon by its handle, drawn at the size set here from the nearest image
// the icon has. The icon's images are square: it is drawn Width() pixels
// on each side.
class TIcon {
public:
    HICON Handle() const { return FHandle; }
    void SetHandle(HICON Value) { FHandle = Value; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int AWidth, int AHeight) {
        FWidth = AWidth;
        FHeight = AHeight;
    }

private:
    HICON FHandle = nullptr;
    int FWidth = 32;
    int FHeight = 32;
};

using TRect = RECT;
inline TRect Rect(int Left, int Top, int Right, int Bottom) { return RECT{Left, Top, Right, Bottom}; }

// A font by face name and character height in pixels. The face is opened
// when first measured or drawn.
class TFont {
public:
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    // The character height in pixels (the em size).
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    void Assign(const TFont& Source);

    const win::Font& Handle() const;

private:
    std::string FName = "MS Sans Serif";
    int FHeight = 11;
    TColor FColor = 0x80000008;  // clWindowText
    mutable std::shared_ptr<const win::Font> FHandle;
};

enum class TBrushStyle { bsSolid, bsClear };
using enum TBrushStyle;

struct TBrush {
    TColor Color = 0xFFFFFF;
    TBrushStyle Style = bsSolid;
};

// How Draw combines a picture with what is under it.
enum class TCopyMode { cmSrcCopy, cmSrcInvert };
using enum TCopyMode;

class TCanvas {
public:
    explicit TCanvas(TBitmap& Owner);
    // A canvas on pixels no bitmap owns (a window's own picture while it is
    // painted): nobody is told of the changes.
    explicit TCanvas(win::Dib& Surface) : FTarget(&Surface) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    // Reading outside the bitmap gives 0xFFFFFFFF; writing outside does
    // nothing. Every write counts as a change of the bitmap.
    TColor Pixels(int X, int Y) const;
    void SetPixels(int X, int Y, TColor Color);

    TBrush Brush;
    TFont Font;
    TCopyMode CopyMode = cmSrcCopy;

    // Drawing below is in the canvas's own coordinates, which start at
    // `Origin` of the bitmap, and touches only `Clip` (bitmap coordinates).
    // Painting a control sets both; a plain bitmap's canvas covers it all.
    void SetOrigin(POINT Origin) { FOrigin = Origin; }
    POINT Origin() const { return FOrigin; }
    void SetClip(const TRect& Clip) {
        FClip = Clip;
        FHasClip = true;
    }
    void ResetClip() { FHasClip = false; }

    void FillRect(const TRect& R);
    void FrameRect(const TRect& R);
    int TextWidth(const std::string& Text) const;
    int TextHeight(const std::string& Text) const;
    // Text with its top-left corner at X, Y; on the brush's colour unless
    // the brush is clear.
    void TextOut(int X, int Y, const std::string& Text);
    void TextRect(const TRect& R, int X, int Y, const std::string& Text);
    // Draws the picture at its own size, combined as CopyMode says.
    void Draw(int X, int Y, const TBitmap& Graphic);
    // The icon blended on by its transparency.
    void Draw(int X, int Y, const TIcon& Graphic);
    // Scales the picture to R, nearest pixel, no smoothing.
    void StretchDraw(const TRect& R, const TBitmap& Graphic);

    // One pixel in canvas coordinates, inside the clip only.
    void Plot(int X, int Y, TColor Color);
    // One-pixel edges, the classic two-pixel edges, the dotted focus frame.
    void Frame3D(const TRect& R, TColor TopLeft, TColor BottomRight);
    void DrawEdge(const TRect& R, win::Edge Edge);
    void DrawFocusRect(const TRect& R);

    // The bitmap-space rectangle that drawing may touch.
    TRect ClipRect() const;
    // From canvas to bitmap coordinates.
    TRect ToBitmap(const TRect& R) const;

private:
    void Changed() const;
    void Changed(const TRect& Area) const;

    win::Dib* FTarget;
    TBitmap* FOwner = nullptr;
    POINT FOrigin;
    TRect FClip;
    bool FHasClip = false;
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
    // Keeps the pixels that still fit; new ones are black.
    void SetSize(int AWidth, int AHeight);
    bool Empty() const { return FDib.width == 0 || FDib.height == 0; }

    TPixelFormat PixelFormat() const { return FFormat; }
    // Converts the pixels; the colours stay as the new depth can hold them.
    void SetPixelFormat(TPixelFormat Value);

    TCanvas* Canvas() { return &FCanvas; }
    // A row of pixels to write: counted as a change of the whole bitmap,
    // told before the caller writes, as the component library does.
    std::uint8_t* ScanLine(int Row);
    const std::uint8_t* ScanLine(int Row) const;

    // The pixels as the emulated GDI holds them.
    const win::Dib& Dib() const { return FDib; }
    // Gives the pixels up to the caller, leaving the bitmap empty, as
    // ReleaseHandle gives up a bitmap's handle.
    win::Dib ReleaseDib();

    // Told after every change of the pixels or the size, with the part
    // that changed, or nullptr when it may be all of it.
    std::function<void(const TRect*)> OnChange;
    void Changed() const {
        if (OnChange) OnChange(nullptr);
    }
    void Changed(const TRect& Area) const {
        if (OnChange) OnChange(&Area);
    }

private:
    // The canvas draws on the pixels and tells of its changes itself.
    friend class TCanvas;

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

    // Told when the picture changes: the bitmap's changed part, or nullptr
    // for a new bitmap or a change of all of it.
    std::function<void(const TRect*)> OnChange;

private:
    void Hook();
    std::unique_ptr<TBitmap> FBitmap;
};
