#pragma once
// Device-independent bitmaps, the one kind of GDI object the program's
// platform needs: frames on the clipboard, the screen picture, and the
// storage behind the component library's TBitmap. Their pixels and layout.

#include "platform/win/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace win {

// Pixel storage of one bitmap. Rows are top first, each `stride` bytes
// (padded to 4 bytes as in a DIB). 1, 4 and 8 bits index `palette`
// (0x00RRGGBB entries, as RGBQUAD stores them); 16 bits are 5-6-5, 15 bits
// are 5-5-5 in a 16-bit word; 24 bits are blue, green, red; 32 bits are
// blue, green, red, unused.
struct Dib {
    int width = 0;
    int height = 0;
    int bits_per_pixel = 24;  // 1, 4, 8, 15, 16, 24 or 32
    int stride = 0;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> bits;

    static int StrideFor(int width, int bits_per_pixel);
    // A zero-filled bitmap; palette formats get a grey ramp palette. A
    // negative side counts as 0; a depth not listed above or a side longer
    // than any camera gives throws std::invalid_argument.
    static Dib Make(int width, int height, int bits_per_pixel);

    std::uint8_t* Row(int y) { return bits.data() + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* Row(int y) const { return bits.data() + static_cast<std::size_t>(y) * stride; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Why the layout of a bitmap cannot be trusted, "" when it can: a depth
// not listed above, a side outside 0..host::max_frame_side, rows shorter
// than the width needs, fewer pixel bytes than the rows need, more palette
// entries than the depth can index. Bitmaps are checked once, where they
// enter; the pixel functions below trust what got in.
std::string DibLayoutProblem(const Dib& dib);
// Throws std::invalid_argument "Image bitmap non valide : ..." with the
// problem, for a bitmap whose layout cannot be trusted.
void CheckDibLayout(const Dib& dib);

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// GetPixel/SetPixel semantics: COLORREF 0x00BBGGRR; a read outside the
// bitmap gives CLR_INVALID, a write outside does nothing. A write into a
// palette bitmap stores the nearest palette entry.
COLORREF GetDibPixel(const Dib& dib, int x, int y);
void SetDibPixel(Dib& dib, int x, int y, COLORREF color);

// The same picture at another depth, with the same colours (as far as the
// target depth holds them). A source whose layout cannot be trusted or an
// unknown depth throws std::invalid_argument.
Dib ConvertDib(const Dib& source, int bits_per_pixel);

}  // namespace win
