/*
 * Registers the program's resources on a fresh machine and checks the MAINICON icon. One test
 * requires eight square 32-bit images in ascending sizes; the other requires the 32-pixel image to
 * match, byte for byte, the PNG kept in the source tree. Each test builds its own machine before
 * registering.
 */
#include "app/program_resources.h"

#include "platform/host/png_image.h"
#include "platform/win/icons_calls.h"
#include "platform/win/machine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(ProgramResources, MainIconHasEightSizesAt32Bits) {
    win::Machine machine;
    RegisterProgramResources();
    // With no module handle, the icon is found by its registered name.
    const HICON icon = LoadIconA(nullptr, "MAINICON");
    ASSERT_NE(icon, nullptr);
    const std::vector<win::Dib>* images = win::GetIconImages(icon);
    ASSERT_NE(images, nullptr);
    std::vector<int> sizes;
    for (const win::Dib& image : *images) {
        EXPECT_EQ(image.bits_per_pixel, 32);
        EXPECT_EQ(image.width, image.height);
        sizes.push_back(image.width);
    }
    // The sizes must come in this order, smallest first.
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 72, 96, 128}));
}

TEST(ProgramResources, MainIconAt32IsThePictureInTheSourceTree) {
    win::Machine machine;
    RegisterProgramResources();
    const win::Dib* image = win::GetIconImage(LoadIconA(nullptr, "MAINICON"), 32);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 32);

    // The picture is decoded to BGRA, so its bytes line up with the icon's four-byte pixels.
    std::ifstream in(std::string(FULGRENIX_SOURCE_DIR) + "/app/res/mainicon-32.png", std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const host::bgra_image expected = host::decode_png_bgra(file.data(), file.size());
    ASSERT_EQ(expected.width, 32);
    int bolt = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Each icon pixel takes four bytes, starting at the address Row returns for its row.
            const std::uint8_t* p = image->Row(y) + 4 * x;
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(p[c], expected.bgra[(y * 32 + x) * 4 + c]) << x << "," << y << " byte " << c;
            // Blue, green, red order: the bolt is yellow, the sky blue.
            if (p[2] > 200 && p[1] > 180 && p[0] < 170 && p[3] == 255) ++bolt;
        }
    // More than 20 opaque bolt-coloured pixels show the bolt is present.
    EXPECT_GT(bolt, 20);
    EXPECT_EQ(image->Row(16)[4 * 1 + 3], 255);  // opaque inside the frame
    // An alpha under 128 in the top-left pixel means it is mostly transparent.
    EXPECT_LT(image->Row(0)[3], 128);           // rounded corner
}

}  // namespace
