// Drawing on a bitmap's canvas: rectangles, text and pictures.

#include "platform/vcl/Graphics.h"

#include "platform/win/draw.h"
#include "platform/win/icons_calls.h"
#include "platform/win/painting.h"
#include "platform/win/text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// ---- TFont

void TFont::SetName(const std::string& Value) {
    // Only a real change drops the cached handle, so setting the same name keeps the handle shared
    // with other fonts; Handle() rebuilds it from name and height at next use.
    if (Value == FName) return;
    FName = Value;
    FHandle.reset();
}

void TFont::SetHeight(int Value) {
    // As with the name, only a real change drops the handle.
    if (Value == FHeight) return;
    FHeight = Value;
    FHandle.reset();
}

void TFont::Assign(const TFont& Source) {
    // The handle depends only on name and height. When these differ, the source's handle, which
    // may be null, is taken. When they match, this font keeps its own handle. Colour never touches
    // the handle.
    if (FName != Source.FName || FHeight != Source.FHeight) FHandle = Source.FHandle;
    FName = Source.FName;
    FHeight = Source.FHeight;
    FColor = Source.FColor;
}

const win::Font& TFont::Handle() const {
    // Built lazily on first use and kept in a shared pointer to a const font, so fonts given it by
    // Assign can share it without any of them changing it.
    if (!FHandle) FHandle = std::make_shared<const win::Font>(FName, FHeight);
    return *FHandle;
}

// ---- TCanvas

TRect TCanvas::ClipRect() const {
    // With no clip the whole bitmap; with one, the clip cut to the bitmap. Both are in bitmap
    // coordinates, so callers intersect them with ToBitmap results.
    const TRect all{0, 0, FTarget->width, FTarget->height};
    return FHasClip ? win::IntersectRects(FClip, all) : all;
}

TRect TCanvas::ToBitmap(const TRect& R) const {
    // Shifts canvas coordinates by the origin: with origin (10, 5), (0, 0, 4, 4) becomes (10, 5,
    // 14, 9).
    return TRect{R.left + FOrigin.x, R.top + FOrigin.y, R.right + FOrigin.x, R.bottom + FOrigin.y};
}

void TCanvas::FillRect(const TRect& R) {
    // Clipped in bitmap space; an empty result paints nothing and reports no change. Changed gets
    // only the touched area.
    const TRect r = win::IntersectRects(ToBitmap(R), ClipRect());
    if (win::IsEmptyRect(r)) return;
    win::FillDibRect(*FTarget, r, ColorToRGB(Brush.Color));
    Changed(r);
}

void TCanvas::FrameRect(const TRect& R) {
    const TColor saved = Brush.Color;
    // Four one-pixel strips, each clipped by FillRect. Top and bottom span the full width and the
    // sides the full height, so corners are painted twice in the same colour.
    FillRect(TRect{R.left, R.top, R.right, R.top + 1});
    FillRect(TRect{R.left, R.bottom - 1, R.right, R.bottom});
    FillRect(TRect{R.left, R.top, R.left + 1, R.bottom});
    FillRect(TRect{R.right - 1, R.top, R.right, R.bottom});
    Brush.Color = saved;
}

void TCanvas::Plot(int X, int Y, TColor Color) {
    const TRect clip = ClipRect();
    const int x = X + FOrigin.x, y = Y + FOrigin.y;
    // Half-open test, as for rectangles: the clip's right and bottom edges are outside.
    if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
    win::SetDibPixel(*FTarget, x, y, ColorToRGB(Color));
    Changed();
}

void TCanvas::Frame3D(const TRect& R, TColor TopLeft, TColor BottomRight) {
    const TRect clip = ClipRect();
    // The helper gets the clip by pointer and applies it itself; only R is shifted here.
    win::DibFrame3D(*FTarget, ToBitmap(R), ColorToRGB(TopLeft), ColorToRGB(BottomRight), &clip);
    Changed();
}

void TCanvas::DrawEdge(const TRect& R, win::Edge Edge) {
    const TRect clip = ClipRect();
    win::DibEdge(*FTarget, ToBitmap(R), Edge, &clip);
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& R) {
    // Every other pixel of the edge inverted, counted from the corner.
    const TRect clip = ClipRect();
    const TRect r = ToBitmap(R);
    win::Dib& dib = *FTarget;
    const auto dot = [&](int x, int y) {
        if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
        // Keeps the pixels whose distance from the corner is even. On a 4×3 rectangle the top row
        // inverts offsets 0 and 2, the bottom row (offset 2 down) the same.
        if (((x - r.left) + (y - r.top)) % 2 != 0) return;
        // XOR with 0xFFFFFF flips all three colour bytes. Each edge pixel is visited once per
        // call, so drawing the same rectangle twice restores the picture.
        win::SetDibPixel(dib, x, y, win::GetDibPixel(dib, x, y) ^ 0xFFFFFF);
    };
    if (win::IsEmptyRect(r)) return;
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // For a one-row rectangle the bottom row is the top row; visiting it twice would invert
        // and restore it.
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    // Sides skip the top and bottom rows already done.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        // Same guard for a one-column rectangle.
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
    Changed();
}

int TCanvas::TextWidth(const std::string& Text) const { return Font.Handle().TextWidth(Text); }

// The font's height for any string; the text is not looked at.
int TCanvas::TextHeight(const std::string&) const { return Font.Handle().Height(); }

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
    // The rectangle is exactly the text's extent, so only the canvas clip can cut it.
    TextRect(TRect{X, Y, X + TextWidth(Text), Y + TextHeight(Text)}, X, Y, Text);
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
    // Both the background and the glyphs are limited to R, in bitmap coordinates, within the
    // canvas clip.
    const TRect clip = win::IntersectRects(ToBitmap(R), ClipRect());
    if (win::IsEmptyRect(clip)) return;
    // A solid brush paints only the text's own box within that clip, not the whole of R.
    if (Brush.Style == bsSolid) {
        const TRect box = win::IntersectRects(ToBitmap(TRect{X, Y, X + TextWidth(Text), Y + TextHeight(Text)}), clip);
        if (!win::IsEmptyRect(box)) win::FillDibRect(*FTarget, box, ColorToRGB(Brush.Color));
    }
    // The clip is already in bitmap coordinates, so only the pen point is shifted here.
    Font.Handle().Draw(*FTarget, X + FOrigin.x, Y + FOrigin.y, Text, ColorToRGB(Font.Color()), clip);
    Changed();
}

namespace {

// One pixel of a 24- or 32-bit picture, or any other through the GDI.
inline COLORREF SourcePixel(const win::Dib& dib, int x, int y) {
    // Bytes are stored blue, green, red, and COLORREF keeps red lowest: bytes 10, 20, 30 give
    // 0x0A141E.
    if (dib.bits_per_pixel == 24 || dib.bits_per_pixel == 32) {
        const std::uint8_t* p = dib.Row(y) + static_cast<std::size_t>(x) * (dib.bits_per_pixel / 8);
        return static_cast<COLORREF>(p[2]) | (static_cast<COLORREF>(p[1]) << 8) | (static_cast<COLORREF>(p[0]) << 16);
    }
    return win::GetDibPixel(dib, x, y);
}

// Three-byte pixels into four-byte ones; the fourth bytes stay.
void WidenRowPlain(const std::uint8_t* s, std::uint8_t* d, int pixels) {
    for (int x = 0; x < pixels; ++x, s += 3, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same, four pixels per byte shuffle: the live picture is most of what
// a tick repaints.
__attribute__((target("ssse3"))) void WidenRowShuffled(const std::uint8_t* s, std::uint8_t* d, int pixels) {
    // Output byte i takes input byte spread[i]; each -1 has its high bit set and yields zero,
    // leaving every fourth byte clear for the OR.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    // Each step reads 16 bytes but uses 12, so it stops while two whole
    // pixels are left beyond them.
    for (; x + 6 <= pixels; x += 4, s += 12, d += 16) {
        const __m128i in = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), spread);
        // The destination's own fourth bytes are kept by masking each 32-bit lane with 0xFF000000
        // before the colour bytes are ORed in.
        const __m128i kept = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)), fourth);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(in, kept));
    }
    // The remainder goes through the plain loop, with s and d already advanced. With 10 pixels,
    // vector steps run at 0 and 4 and the plain loop does the last 2; with 5 pixels, the plain
    // loop does all.
    WidenRowPlain(s, d, pixels - x);
}

// Checked once, when statics are initialised.
const bool HasByteShuffle = __builtin_cpu_supports("ssse3");
#endif

void WidenRow(const std::uint8_t* s, std::uint8_t* d, int pixels) {
#if defined(__x86_64__) || defined(__i386__)
    if (HasByteShuffle) return WidenRowShuffled(s, d, pixels);
#endif
    WidenRowPlain(s, d, pixels);
}

}  // namespace

void TCanvas::Draw(int X, int Y, const TBitmap& Graphic) {
    const win::Dib& src = Graphic.Dib();
    // The picture's place in bitmap space, clipped; the copy loops stay inside it.
    const TRect r = win::IntersectRects(ToBitmap(TRect{X, Y, X + src.width, Y + src.height}), ClipRect());
    if (win::IsEmptyRect(r)) return;
    win::Dib& dst = *FTarget;
    // Source offset of the clipped area's corner. Drawn at X = -3 with zero origin and no clip,
    // r.left is 0 and sx0 is 3, so the first three source columns are skipped.
    const int sx0 = r.left - (X + FOrigin.x), sy0 = r.top - (Y + FOrigin.y);
    // cmSrcInvert always takes the pixel-by-pixel path, which puts each pixel with invert set.
    const bool invert = CopyMode == cmSrcInvert;
    if (!invert && src.bits_per_pixel == 24 && dst.bits_per_pixel == 32) {
        // The live picture's path, once a tick: rows of blue, green, red
        // widened to the window's four bytes.
        for (int y = r.top; y < r.bottom; ++y)
            WidenRow(src.Row(sy0 + y - r.top) + static_cast<std::size_t>(sx0) * 3,
                     dst.Row(y) + static_cast<std::size_t>(r.left) * 4, r.right - r.left);
    } else if (!invert && src.bits_per_pixel == dst.bits_per_pixel && src.bits_per_pixel >= 24) {
        // Same depth, 24 or 32 bits: whole rows are copied as they are, fourth bytes included,
        // unlike the widening path.
        const int bytes = src.bits_per_pixel / 8;
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(dst.Row(y) + static_cast<std::size_t>(r.left) * bytes,
                        src.Row(sy0 + y - r.top) + static_cast<std::size_t>(sx0) * bytes,
                        static_cast<std::size_t>(r.right - r.left) * bytes);
    } else {
        // Any other depth pair, or inverting: one pixel at a time through SourcePixel and
        // PutDibPixel.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                win::PutDibPixel(dst, x, y, SourcePixel(src, sx0 + x - r.left, sy0 + y - r.top), invert);
    }
    Changed();
}

void TCanvas::Draw(int X, int Y, const TIcon& Graphic) {
    const TRect clip = ClipRect();
    win::DrawIcon(*FTarget, X + FOrigin.x, Y + FOrigin.y, Graphic.Handle(), Graphic.Width(), &clip);
    Changed();
}

void TCanvas::StretchDraw(const TRect& R, const TBitmap& Graphic) {
    const win::Dib& src = Graphic.Dib();
    const int w = R.right - R.left, h = R.bottom - R.top;
    // Zero or negative sizes draw nothing, which also keeps the divisions by w and h below from
    // dividing by zero.
    if (src.width <= 0 || src.height <= 0 || w <= 0 || h <= 0) return;
    const TRect target = ToBitmap(R);
    const TRect r = win::IntersectRects(target, ClipRect());
    if (win::IsEmptyRect(r)) return;
    win::Dib& dst = *FTarget;
    // The source column of each target column, worked out once.
    std::vector<int> columns(static_cast<std::size_t>(r.right - r.left));
    for (int x = r.left; x < r.right; ++x)
        columns[x - r.left] = static_cast<int>(static_cast<std::int64_t>(x - target.left) * src.width / w);
    const bool invert = CopyMode == cmSrcInvert;
    const int from_bytes = src.bits_per_pixel / 8, to_bytes = dst.bits_per_pixel / 8;
    // Any mix of 24- and 32-bit on both sides copies three colour bytes per pixel directly.
    const bool direct = !invert && (src.bits_per_pixel == 24 || src.bits_per_pixel == 32) &&
                        (dst.bits_per_pixel == 24 || dst.bits_per_pixel == 32);
    for (int y = r.top; y < r.bottom; ++y) {
        // Rows map the same way as columns, rounded down.
        const int sy = static_cast<int>(static_cast<std::int64_t>(y - target.top) * src.height / h);
        if (direct) {
            // Blue, green, red as they are; a 32-bit target's fourth byte
            // stays, as a pixel put leaves it.
            const std::uint8_t* from = src.Row(sy);
            std::uint8_t* to = dst.Row(y) + static_cast<std::size_t>(r.left) * to_bytes;
            for (const int sx : columns) {
                std::memcpy(to, from + static_cast<std::size_t>(sx) * from_bytes, 3);
                to += to_bytes;
            }
            // Skips the pixel-by-pixel path for this row.
            continue;
        }
        for (int x = r.left; x < r.right; ++x)
            win::PutDibPixel(dst, x, y, SourcePixel(src, columns[x - r.left], sy), invert);
    }
    Changed();
}
