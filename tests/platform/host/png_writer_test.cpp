/*
 * Writes pictures with host::write_png into a fresh temporary folder, then judges the writer by
 * what read_image_file and decode_png_bgra read back from the file. Input pixels hold three or
 * four bytes each, with optional row padding, and the first three bytes are compared against the
 * reader's bgr channels in order. The tests cover colours per channel, alpha kept only when asked,
 * errors that name both the path and the reason while leaving no file behind, and refusal of cut
 * or foreign data.
 */
#include "platform/host/image_files.h"
#include "platform/host/png_image.h"
#include "platform/host/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PngFiles : public testing::Test {
protected:
    // A random suffix keeps concurrent runs out of each other's folders; the destructor removes
    // the folder with everything in it.
    PngFiles() : folder_(fs::temp_directory_path() / ("fulgrenix-png-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(folder_);
    }
    ~PngFiles() override { fs::remove_all(folder_); }
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    // Reads the whole file. A missing file yields an empty vector.
    static std::vector<std::uint8_t> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    fs::path folder_;
};

// Every byte of every pixel different, with padding bytes that must not
// show up in the file, so swapped channels, rows or strides are seen.
struct Picture {
    int width;
    int height;
    int bytes_per_pixel;
    // Bytes from the start of one row to the start of the next; it includes the padding.
    std::size_t stride;
    std::vector<std::uint8_t> pixels;
};

// The stride is width times bytes per pixel plus padding: 7 wide with 3 bytes and padding 3 gives
// 24-byte rows, the last 3 of them padding. Each pixel byte is (x*37 + y*11 + c*80) mod 256, so
// x=1, y=2, c=2 gives 219. Padding keeps the fill value.
Picture MakePicture(int width, int height, int bytes_per_pixel, int padding) {
    Picture p{width, height, bytes_per_pixel, static_cast<std::size_t>(width * bytes_per_pixel + padding), {}};
    p.pixels.assign(p.stride * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytes_per_pixel; ++c)
                p.pixels[y * p.stride + x * bytes_per_pixel + c] = static_cast<std::uint8_t>(x * 37 + y * 11 + c * 80);
    return p;
}

struct LayoutCase {
    const char* name;
    int bytes_per_pixel;
    int padding;
};

class PngLayouts : public PngFiles, public testing::WithParamInterface<LayoutCase> {};

TEST_P(PngLayouts, ReadsBackAsTheSameColours) {
    const Picture p = MakePicture(7, 5, GetParam().bytes_per_pixel, GetParam().padding);
    const std::string path = PathOf("picture.png");
    host::write_png(path, p.width, p.height, p.pixels.data(), p.stride, p.bytes_per_pixel);

    const host::Frame frame = host::read_image_file(path);
    ASSERT_EQ(frame.width, p.width);
    ASSERT_EQ(frame.height, p.height);
    // frame.bgr is packed at three bytes per pixel, so it is indexed by width while the source is
    // indexed by stride; a fourth source byte is never compared here.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(frame.bgr[(y * p.width + x) * 3 + c], p.pixels[y * p.stride + x * p.bytes_per_pixel + c])
                    << x << "," << y << " channel " << c;
    // Without alpha the file is RGB: every pixel reads back opaque.
    const auto bytes = Bytes(path);
    // decode_png_bgra gives four bytes per pixel, and byte 3 of each is alpha.
    const host::bgra_image image = host::decode_png_bgra(bytes.data(), bytes.size());
    for (int i = 0; i < p.width * p.height; ++i) ASSERT_EQ(image.bgra[i * 4 + 3], 255);
}

// Covers both pixel sizes, with tight rows and with padded rows.
INSTANTIATE_TEST_SUITE_P(Layouts, PngLayouts,
                         testing::Values(LayoutCase{"Bgr", 3, 0}, LayoutCase{"BgrPaddedRows", 3, 3},
                                         LayoutCase{"BgrUnused", 4, 0}, LayoutCase{"BgrUnusedPaddedRows", 4, 8}),
                         [](const testing::TestParamInfo<LayoutCase>& p) { return std::string(p.param.name); });

// With alpha asked for, all four bytes of each pixel, the fourth included, must come back
// unchanged despite 4 bytes of row padding.
TEST_F(PngFiles, AlphaIsKeptWhenAsked) {
    const Picture p = MakePicture(6, 4, 4, 4);
    const std::string path = PathOf("alpha.png");
    host::write_png(path, p.width, p.height, p.pixels.data(), p.stride, 4, true);
    const auto bytes = Bytes(path);
    const host::bgra_image image = host::decode_png_bgra(bytes.data(), bytes.size());
    ASSERT_EQ(image.width, p.width);
    ASSERT_EQ(image.height, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(image.bgra[(y * p.width + x) * 4 + c], p.pixels[y * p.stride + x * 4 + c])
                    << x << "," << y << " channel " << c;
}

TEST_F(PngFiles, FailuresNameThePathAndLeaveNoFile) {
    const Picture p = MakePicture(2, 2, 3, 0);
    struct Case {
        std::string path;
        int bytes_per_pixel;
        bool alpha;
        std::size_t stride;
        const char* reason;
    };
    // The four cases fail in different ways: the folder does not exist, 2 bytes a pixel, alpha
    // asked of 3-byte pixels, and a stride of 5 that is shorter than a 2-pixel row of 6 bytes.
    const std::vector<Case> cases = {
        {PathOf("no-folder/x.png"), 3, false, p.stride, "No such file"},
        {PathOf("two-bytes.png"), 2, false, p.stride, "bytes a pixel"},
        {PathOf("alpha-in-three.png"), 3, true, p.stride, "alpha"},
        {PathOf("short-stride.png"), 3, false, 5, "stride"},
    };
    for (const Case& c : cases) {
        // A call that does not throw is reported as a failure; one that does must throw a
        // runtime_error whose text holds both the path and the case's reason. Either way, no file
        // may exist afterwards.
        try {
            host::write_png(c.path, 2, 2, p.pixels.data(), c.stride, c.bytes_per_pixel, c.alpha);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(c.path)) << c.path;
    }
}

TEST_F(PngFiles, DecodingRefusesACutFile) {
    const Picture p = MakePicture(16, 16, 4, 0);
    const std::string path = PathOf("whole.png");
    host::write_png(path, p.width, p.height, p.pixels.data(), p.stride, 4, true);
    auto bytes = Bytes(path);
    // Keeping only the first half of a valid 16 by 16 file must throw, not return a partial image.
    bytes.resize(bytes.size() / 2);
    EXPECT_THROW(host::decode_png_bgra(bytes.data(), bytes.size()), std::runtime_error);
}

// Bytes that open like another format, and a null pointer with zero length, must each throw.
TEST(PngDecoding, BrokenDataIsRefusedWithAReason) {
    const std::vector<std::uint8_t> not_png = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    EXPECT_THROW(host::decode_png_bgra(not_png.data(), not_png.size()), std::runtime_error);
    EXPECT_THROW(host::decode_png_bgra(nullptr, 0), std::runtime_error);
}

}  // namespace
