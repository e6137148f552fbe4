/*
 * Tests the JPEG wrapper. Assign compresses a bitmap into file bytes right away, using the quality
 * set at that moment. A failed compression throws EJPEG with the library's error number and drops
 * any earlier data. A bitmap of another depth gives the same bytes as its 24-bit form.
 */
#include "platform/vcl/Jpeg.h"

#include "platform/vcl/SysUtils.h"
#include "support/program_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::SolidFrame;

// Red varies with x and green with y, so the frame has detail for compression to work on.
TBitmap Gradient(int Width, int Height, TPixelFormat Format) {
    TBitmap frame(Width, Height, Format);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            frame.Canvas()->SetPixels(x, y, static_cast<TColor>((x * 4) % 256 | ((y * 3) % 256) << 8 | 0x400000));
    return frame;
}

// Compressing an empty bitmap fails inside libjpeg. The message starts with the prefix and carries
// a nonzero number.
TEST(JPEGImage, AnEmptyBitmapRaisesLibjpegsErrorAndLeavesNoData) {
    TJPEGImage jpeg;
    jpeg.Assign(SolidFrame(8, 8, clRed));
    ASSERT_FALSE(jpeg.Empty());
    try {
        jpeg.Assign(TBitmap());
        FAIL() << "an empty bitmap was compressed";
    } catch (const EJPEG& E) {
        EXPECT_EQ(E.Message().rfind("Erreur JPEG #", 0), 0u) << E.Message();
        EXPECT_NE(E.Message(), "Erreur JPEG #0");
    }
    EXPECT_TRUE(jpeg.Empty()) << "no file of an earlier bitmap stays";
}

TEST(JPEGImage, ABitmapOfAnotherDepthGivesTheFileOfItsTwentyFourBitForm) {
    TJPEGImage wide, plain;
    const TBitmap frame = Gradient(37, 23, pf32bit);
    TBitmap frame24 = frame;
    frame24.SetPixelFormat(pf24bit);
    wide.Assign(frame);
    plain.Assign(frame24);
    EXPECT_EQ(wide.Data(), plain.Data());
}

TEST(JPEGImage, TheQualitySetBeforeAssignIsTheOneUsed) {
    const TBitmap frame = Gradient(64, 48, pf24bit);
    TJPEGImage fine, coarse, again;
    fine.SetCompressionQuality(95);
    coarse.SetCompressionQuality(20);
    fine.Assign(frame);
    coarse.Assign(frame);
    // Quality 20 must give fewer bytes than quality 95 for the same frame.
    EXPECT_LT(coarse.Data().size(), fine.Data().size());
    again.SetCompressionQuality(95);
    again.Assign(frame);
    again.SetCompressionQuality(20);
    EXPECT_EQ(again.Data(), fine.Data()) << "the file is made when assigned";
}

}  // namespace
