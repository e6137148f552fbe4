// Bitmaps whose layout does not add up are refused where they enter: made
// into a GDI object, copied into a component bitmap, or converted. What
// gets past reads its rows unchecked.

#include "platform/vcl/Graphics.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/errors.h"
#include "platform/win/gdi.h"
#include "platform/win/machine.h"
#include "platform/win/gdi_table.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// A layout as a header states it, with the pixel bytes actually there.
win::Dib Layout(int width, int height, int bits_per_pixel, int stride, std::size_t bytes) {
    // Sets each field straight from the arguments instead of going through Dib::Make, so a header
    // can claim a stride, size or depth that the bytes do not back.
    win::Dib dib;
    dib.width = width;
    dib.height = height;
    dib.bits_per_pixel = bits_per_pixel;
    dib.stride = stride;
    dib.bits.assign(bytes, 0x80);
    return dib;
}

// The name becomes the test's name through the generator given to INSTANTIATE_TEST_SUITE_P. The
// message is the reason alone; the test adds the common French prefix.
struct BadLayout {
    const char* name;
    win::Dib dib;
    const char* message;
};

class BadLayouts : public ::testing::TestWithParam<BadLayout> {
protected:
    win::Machine machine;
};

// Each entry point must refuse the same layout. The GDI call returns null with
// ERROR_INVALID_PARAMETER and leaves no GDI object. TBitmap throws EInvalidGraphic and ConvertDib
// throws std::invalid_argument, both carrying the same text.
TEST_P(BadLayouts, AreRefusedWithWhatIsWrong) {
    const win::Dib& dib = GetParam().dib;
    const std::string message = std::string("Image bitmap non valide : ") + GetParam().message;

    // Clearing the code first proves that the refusal itself set ERROR_INVALID_PARAMETER.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(win::emulation::CreateDibBitmap(dib), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(machine.Monitor().GdiObjects(), 0u);

    try {
        // If the constructor returns, ADD_FAILURE records that without ending the test, so the
        // conversion is still checked. A different exception type is not caught here and fails the
        // test.
        TBitmap copy(dib);
        ADD_FAILURE() << "the component bitmap took it";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), message);
    }
    try {
        win::ConvertDib(dib, 24);
        ADD_FAILURE() << "the conversion took it";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(e.what(), message);
    }
}

// Takes the Dib by value and fills the palette with one colour, since only the count of entries
// matters to the check.
win::Dib WithPalette(win::Dib dib, std::size_t entries) {
    dib.palette.assign(entries, 0x00FFFFFF);
    return dib;
}

// Worked numbers: 4 pixels at 24 bits need 4 × 3 = 12 bytes a row, more than a stride of 8. Three
// rows of 2147483647 bytes need 6442450941, which is beyond 32 bits, and the message must still
// report it exactly. The width case's stride of 8196 covers its 8193 bytes, so only the size is
// wrong. A depth of 4 bits indexes at most 2^4 = 16 colours.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLayouts,
    ::testing::Values(
        BadLayout{"RowsShorterThanTheWidth", Layout(4, 3, 24, 8, 24),
                  "lignes de 8 octets pour 4 pixels de 24 bits (12 au moins)"},
        BadLayout{"FewerBytesThanTheRows", Layout(4, 3, 24, 12, 24),
                  "24 octets de pixels pour 3 lignes de 12 octets (36 au moins)"},
        BadLayout{"NoBytesAtAll", Layout(4, 3, 8, 4, 0), "0 octets de pixels pour 3 lignes de 4 octets (12 au moins)"},
        BadLayout{"HugeStride", Layout(4, 3, 24, 0x7FFFFFFF, 36),
                  "36 octets de pixels pour 3 lignes de 2147483647 octets (6442450941 au moins)"},
        BadLayout{"DepthZero", Layout(4, 3, 0, 12, 36), "0 bits par pixel"},
        BadLayout{"DepthNegative", Layout(4, 3, -8, 12, 36), "-8 bits par pixel"},
        BadLayout{"DepthUnknown", Layout(4, 3, 12, 8, 24), "12 bits par pixel"},
        BadLayout{"NegativeWidth", Layout(-4, 3, 24, 12, 36), "taille de -4 x 3 pixels (de 0 à 8192 de côté)"},
        BadLayout{"NegativeHeight", Layout(4, -3, 24, 12, 36), "taille de 4 x -3 pixels (de 0 à 8192 de côté)"},
        BadLayout{"WiderThanCamerasGo", Layout(8193, 1, 8, 8196, 8196),
                  "taille de 8193 x 1 pixels (de 0 à 8192 de côté)"},
        BadLayout{"TallerThanCamerasGo", Layout(1, 8193, 8, 4, 4 * 8193),
                  "taille de 1 x 8193 pixels (de 0 à 8192 de côté)"},
        BadLayout{"PaletteLongerThanTheDepthIndexes", WithPalette(Layout(4, 3, 4, 4, 12), 17),
                  "palette de 17 couleurs pour 4 bits par pixel (16 au plus)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The largest sides, 8192 by 1 and 1 by 8192, pass every entry point, and so do 0 x 0 and 1 x 1.
// The stride Make gives must match StrideFor at each size.
TEST(BitmapLayout, TheLargestAndSmallestBitmapsCamerasGiveAreTaken) {
    win::Machine machine;
    for (const auto& [width, height] : {std::pair{8192, 1}, std::pair{1, 8192}, std::pair{0, 0}, std::pair{1, 1}}) {
        win::Dib dib = win::Dib::Make(width, height, 24);
        EXPECT_EQ(dib.stride, win::Dib::StrideFor(width, 24));
        const HBITMAP bitmap = win::emulation::CreateDibBitmap(dib);
        EXPECT_NE(bitmap, nullptr) << width << "x" << height;
        EXPECT_NO_THROW(TBitmap{dib}) << width << "x" << height;
        EXPECT_NO_THROW(win::ConvertDib(dib, 8)) << width << "x" << height;
    }
    // A shorter palette than the depth indexes is fine: missing entries are black.
    win::Dib short_palette = win::Dib::Make(4, 3, 8);
    // Resizing keeps the first 2 entries that Make gave. Creating the GDI bitmap must still
    // succeed, and the pixel at (0,0) converted to 24 bits must be black.
    short_palette.palette.resize(2);
    EXPECT_NE(win::emulation::CreateDibBitmap(short_palette), nullptr);
    EXPECT_EQ(win::GetDibPixel(win::ConvertDib(short_palette, 24), 0, 0), 0x000000u);
}

TEST(BitmapLayout, MakingOrConvertingToAnUnknownDepthOrAnOversizedBitmapIsRefused) {
    // Each listed depth, including the in-between 2, 3 and 12 and anything past 32, is refused
    // both when making a bitmap and as a target for conversion.
    for (const int bits : {0, -1, -32, 2, 3, 12, 31, 33, 64}) {
        EXPECT_THROW(win::Dib::Make(4, 3, bits), std::invalid_argument) << bits;
        EXPECT_THROW(win::ConvertDib(win::Dib::Make(4, 3, 24), bits), std::invalid_argument) << bits;
    }
    // Both are refused on a side over 8192, even though 100000 rows of 1 bit would be small in
    // bytes.
    EXPECT_THROW(win::Dib::Make(8193, 1, 24), std::invalid_argument);
    EXPECT_THROW(win::Dib::Make(1, 100000, 1), std::invalid_argument);
    // The component bitmap keeps the same 8192 limit, whether it is constructed at that size or
    // resized to it.
    EXPECT_THROW(TBitmap(20000, 20000, pf24bit), EInvalidGraphic);
    TBitmap bitmap(4, 3, pf24bit);
    // A refused SetSize throws before touching the bitmap, so it stays 4 pixels wide.
    EXPECT_THROW(bitmap.SetSize(9000, 3), EInvalidGraphic);
    EXPECT_EQ(bitmap.Width(), 4) << "a refused size changes nothing";
}

}  // namespace
