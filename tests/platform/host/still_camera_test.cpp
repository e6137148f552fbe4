/*
 * Tests the "still:" camera, which serves one picture file as every frame. Helpers write PPM, PNG
 * and JPEG files byte by byte: PNG chunks get their own CRC and a zlib stream of stored blocks, so
 * no decoder library is needed to make them. The StillFiles fixture writes each case into a fresh
 * temporary folder and opens it, checking that two grabs give equal pixels. Good pictures must
 * decode exactly (JPEG within a tolerance). Broken, truncated or oversized files must throw
 * CameraError at open, and a huge claimed size must not cost more memory than the bytes present.
 */
#include "platform/host/camera.h"
#include "support/reference_jpeg.h"
#include "support/resident_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// ---- writing test pictures -------------------------------------------------

Bytes be32(std::uint32_t v) {
    // Most significant byte first, as PNG lengths, sizes and checksums are stored.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::uint32_t crc32(const Bytes& data) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // One bit at a time, with no lookup table: the mask is all ones when the low bit is set
        // and zero otherwise, so the polynomial is XORed in only then.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

Bytes chunk(const char* type, const Bytes& data) {
    // The checksum covers the type and the data but not the length.
    const Bytes body = type + data;
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc32(body));
}

// A zlib stream of stored (uncompressed) blocks: enough for a reader to
// inflate, and independent of the library under test.
Bytes zlib_stored(const Bytes& data) {
    // The two bytes are a zlib header, and the trailer below is the Adler-32 of the data with both
    // sums taken modulo 65521.
    Bytes out = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    std::size_t at = 0;
    // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465.
    // Because this is a do-while, empty data still gets one final block of length 0.
    do {
        const std::size_t n = std::min<std::size_t>(65535, data.size() - at);
        const bool last = at + n == data.size();
        // The block header byte is 1 only for the last block; a stored block has type 00, so the
        // final flag is the only bit set. LEN and its complement NLEN follow, low byte first.
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(n & 0xff);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(~n & 0xff);
        out += static_cast<char>((~n >> 8) & 0xff);
        out += data.substr(at, n);
        at += n;
    } while (at < data.size());
    return out + be32((b << 16) | a);
}

struct PngSpec {
    std::uint32_t width, height;
    int depth, colour_type;
    std::vector<Bytes> rows;  // packed samples, without filter bytes
    Bytes palette;            // PLTE contents
    Bytes transparency;       // tRNS contents
    bool interlaced = false;  // then `rows` are the rows of the Adam7 passes in order
};

Bytes png(const PngSpec& spec) {
    Bytes ihdr = be32(spec.width) + be32(spec.height);
    ihdr += static_cast<char>(spec.depth);
    ihdr += static_cast<char>(spec.colour_type);
    ihdr += Bytes(2, '\0');  // deflate, adaptive filtering
    ihdr += static_cast<char>(spec.interlaced ? 1 : 0);
    Bytes raw;
    // Each row is prefixed with filter type 0, so the row bytes pass through unchanged.
    for (const Bytes& row : spec.rows) raw += '\0' + row;
    // Chunks come in the order a reader expects: signature, IHDR, PLTE and tRNS only when given,
    // one IDAT, then IEND.
    Bytes file = "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr);
    if (!spec.palette.empty()) file += chunk("PLTE", spec.palette);
    if (!spec.transparency.empty()) file += chunk("tRNS", spec.transparency);
    return file + chunk("IDAT", zlib_stored(raw)) + chunk("IEND", "");
}

// Pixels given as red, green, blue; left half one colour, right half another.
Bytes jpeg(int width, int height, std::array<int, 3> left, std::array<int, 3> right, bool grey = false) {
    const int components = grey ? 1 : 3;
    // One row is built and then copied height times. For width 32, x from 0 to 15 takes the left
    // colour; in grey mode only each colour's first value is used.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * components);
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < components; ++c)
            row[static_cast<std::size_t>(x * components + c)] =
                static_cast<std::uint8_t>((x < width / 2 ? left : right)[static_cast<std::size_t>(c)]);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), row.begin(), row.end());
    const testing_support::JpegBuffer file = testing_support::EncodeJpeg(
        pixels.data(), width, height, {components, 95, testing_support::JpegTransform::Integer});
    // The encoder's buffer is copied into a string so it can be written like the other pictures.
    return Bytes(reinterpret_cast<const char*>(file.data.get()), file.size);
}

class StillFiles : public ::testing::Test {
protected:
    // A random suffix keeps parallel runs from sharing a folder; the destructor removes it with
    // everything written into it.
    StillFiles() : folder_(fs::temp_directory_path() / ("fulgrenix-still-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(folder_);
    }
    ~StillFiles() override { fs::remove_all(folder_); }

    std::string write(const Bytes& content) {
        // The counter gives every write in a test its own file name.
        const fs::path path = folder_ / ("picture" + std::to_string(count_++));
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    host::Frame open_and_grab(const Bytes& content) {
        auto camera = host::open_camera("still:" + write(content));
        host::Frame first;
        host::Frame later;
        EXPECT_TRUE(camera->grab(0, first));
        EXPECT_TRUE(camera->grab(987654, later));
        // The second grab passes a different first argument, and its pixels must equal the first
        // grab's.
        EXPECT_EQ(first.bgr, later.bgr) << "a still picture never changes";
        return first;
    }

    fs::path folder_;
    int count_ = 0;
};

// ---- pictures that load ----------------------------------------------------

struct GoodPicture {
    const char* name;
    Bytes content;
    int width, height;
    std::vector<std::uint8_t> bgr;
};

// Every case shows the same kind of 2x2 picture, so a swapped channel, a
// wrong scale or a wrong row order shows as a wrong byte.
std::vector<GoodPicture> good_pictures() {
    // One BGR table serves every 2x2 case; cases of other sizes list their own bytes.
    const std::vector<std::uint8_t> rgbw = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    return {
        {"P6", Bytes("P6\n2 2\n255\n") + Bytes("\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff", 12), 2, 2, rgbw},
        {"P6 with comments",
         Bytes("P6 # size next\n2 # w\n2\n255 ") + Bytes("\xff\0\0\0\xff\0\0\0\xff\xff\xff\xff", 12), 2, 2, rgbw},
        {"P6 16-bit",
         Bytes("P6 2 1 65535\n") + Bytes("\xff\xff\0\0\x80\0"
                                         "\0\0\0\0\0\x01",
                                         12),
         2,
         1,
         {128, 0, 255, 0, 0, 0}},
        {"P3 maxval 15", "P3\n# text samples\n2 1 15\n15 0 0\n0 7 15\n", 2, 1, {0, 0, 255, 255, 119, 0}},
        {"PNG RGB", png({2, 2, 8, 2, {Bytes("\xff\0\0\0\xff\0", 6), Bytes("\0\0\xff\xff\xff\xff", 6)}, "", ""}), 2, 2,
         rgbw},
        // Of a 2x2 picture, pass 1 holds the top left pixel, pass 6 the top
        // right one and pass 7 the bottom row.
        {"PNG RGB interlaced",
         png({2,
              2,
              8,
              2,
              {Bytes("\xff\0\0", 3), Bytes("\0\xff\0", 3), Bytes("\0\0\xff\xff\xff\xff", 6)},
              "",
              "",
              true}),
         2, 2, rgbw},
        {"PNG RGBA drops alpha",
         png({2, 1, 8, 6, {Bytes("\xff\0\0\x00\0\x80\xff\x40", 8)}, "", ""}),
         2,
         1,
         {0, 0, 255, 255, 128, 0}},
        {"PNG RGB 16-bit", png({1, 1, 16, 2, {Bytes("\xff\xff\x80\x00\x00\x00", 6)}, "", ""}), 1, 1, {0, 128, 255}},
        {"PNG grey", png({2, 1, 8, 0, {Bytes("\x00\xc8", 2)}, "", ""}), 2, 1, {0, 0, 0, 200, 200, 200}},
        {"PNG grey 1-bit",
         png({3, 1, 1, 0, {Bytes("\xa0", 1)}, "", ""}),
         3,
         1,
         {255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {"PNG grey alpha", png({1, 1, 8, 4, {Bytes("\x64\x10", 2)}, "", ""}), 1, 1, {100, 100, 100}},
        {"PNG palette 2-bit",
         png({4, 1, 2, 3, {Bytes("\x1b", 1)}, Bytes("\xff\0\0\0\xff\0\0\0\xff\x10\x20\x30", 12), Bytes("\x80", 1)}),
         4,
         1,
         {0, 0, 255, 0, 255, 0, 255, 0, 0, 0x30, 0x20, 0x10}},
    };
}

// Each case is compared byte for byte with its size, so any difference in channel order, scaling
// or row order fails.
TEST_F(StillFiles, LoadPpmAndPngPicturesExactly) {
    for (const GoodPicture& p : good_pictures()) {
        SCOPED_TRACE(p.name);
        const host::Frame frame = open_and_grab(p.content);
        EXPECT_EQ(frame.width, p.width);
        EXPECT_EQ(frame.height, p.height);
        EXPECT_EQ(frame.bgr, p.bgr);
    }
}

TEST_F(StillFiles, LoadJpegPicturesClosely) {
    struct Case {
        const char* name;
        Bytes content;
        std::array<int, 3> left_bgr, right_bgr;
    };
    // The colours go in as red, green, blue and are expected back reversed as blue, green, red.
    const Case cases[] = {
        {"colour", jpeg(32, 16, {200, 60, 40}, {30, 120, 200}), {40, 60, 200}, {200, 120, 30}},
        {"grey", jpeg(32, 16, {100, 0, 0}, {220, 0, 0}, true), {100, 100, 100}, {220, 220, 220}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::Frame frame = open_and_grab(c.content);
        ASSERT_EQ(frame.width, 32);
        ASSERT_EQ(frame.height, 16);
        // Away from the edge between the halves, where JPEG blurs colours.
        for (int y : {2, 13})
            for (auto [x, expected] : {std::pair{4, c.left_bgr}, std::pair{27, c.right_bgr}})
                for (std::size_t ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(frame.bgr[(static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)) * 3 + ch],
                                expected[ch], 10)
                        << "pixel " << x << "," << y << " channel " << ch;
    }
}

// ---- pictures that do not ----------------------------------------------------

TEST_F(StillFiles, BrokenFilesAreRefusedAtOpen) {
    const Bytes good_png = png({2, 2, 8, 2, {Bytes(6, '\x10'), Bytes(6, '\x20')}, "", ""});
    Bytes bad_crc = good_png;
    // The signature (8), IHDR length (4), type (4) and data (13) put the first checksum byte at
    // 29.
    bad_crc[29] = static_cast<char>(bad_crc[29] ^ 1);  // inside the IHDR checksum
    // It claims 100000 by 100000 pixels but carries only one short row.
    Bytes huge_png = png({100000, 100000, 8, 2, {Bytes(6, '\x10')}, "", ""});
    const Bytes good_jpeg = jpeg(64, 64, {10, 200, 10}, {200, 10, 10});
    // Cut inside the compressed pixels, after all the tables.
    const std::size_t scan = good_jpeg.find("\xff\xda");
    ASSERT_NE(scan, Bytes::npos);
    // Keeps the headers and half of the data after the start-of-scan marker.
    const Bytes cut_jpeg = good_jpeg.substr(0, scan + (good_jpeg.size() - scan) / 2);

    const std::pair<const char*, Bytes> cases[] = {
        {"empty", ""},
        {"text", "hello, world\n"},
        {"PPM truncated", Bytes("P6 2 2 255\n") + Bytes(5, '\x7f')},
        {"PPM absurd size", Bytes("P6 100000 100000 255\n") + Bytes(64, '\x7f')},
        {"PPM zero width", Bytes("P6 0 2 255\n")},
        {"PPM zero maxval", Bytes("P6 1 1 0\n\0\0\0", 12)},
        {"PPM garbage size", "P6 2 x 255\n"},
        {"PPM header only", "P6 2 2"},
        {"PPM sample above maxval", "P3 1 1 255\n300 0 0\n"},
        {"PPM text truncated", "P3 2 1 255\n1 2 3 4\n"},
        {"PNG signature only", good_png.substr(0, 8)},
        {"PNG truncated", good_png.substr(0, good_png.size() - 30)},
        {"PNG bad checksum", bad_crc},
        {"PNG absurd size", huge_png},
        {"JPEG signature only", "\xff\xd8\xff\xe0"},
        {"JPEG header only", good_jpeg.substr(0, scan)},
        {"JPEG truncated", cut_jpeg},
        {"JPEG too wide", jpeg(9000, 1, {1, 2, 3}, {4, 5, 6})},
    };
    // Every file must be refused by open_camera itself, not by a later grab.
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(host::open_camera("still:" + write(content)), host::CameraError);
    }
    // A path that does not exist and a path that is a folder are refused the same way.
    EXPECT_THROW(host::open_camera("still:" + (folder_ / "missing.png").string()), host::CameraError);
    EXPECT_THROW(host::open_camera("still:" + folder_.string()), host::CameraError);
}

// A few bytes that claim a picture of 8192 x 8192 (200 MB of pixels) must
// cost no more memory than the pixels that are really there.
TEST_F(StillFiles, AHugeClaimedSizeTakesMemoryOnlyForPixelsThatArrive) {
    Bytes lying_jpeg = jpeg(8192, 8, {10, 20, 30}, {40, 50, 60});
    const std::size_t frame_header = lying_jpeg.find("\xff\xc0");
    ASSERT_NE(frame_header, Bytes::npos);
    // After the frame marker come a two-byte length and a one-byte precision, so the height's two
    // bytes sit at offsets 5 and 6.
    lying_jpeg[frame_header + 5] = '\x20';  // height 8192, big-endian
    lying_jpeg[frame_header + 6] = '\x00';
    const std::pair<const char*, Bytes> cases[] = {
        {"PNG", png({8192, 8192, 8, 2, {Bytes(8192 * 3, '\x10')}, "", ""})},
        {"JPEG", lying_jpeg},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        const std::string path = write(content);
        // The whole test is skipped where the platform cannot reset the peak, since a peak from
        // earlier work would hide what open_camera used.
        if (!testing_support::ResetResidentPeak()) GTEST_SKIP() << "no resettable peak of resident memory here";
        const std::int64_t before = testing_support::ResidentBytes();
        EXPECT_THROW(host::open_camera("still:" + path), host::CameraError);
        // The limit is 32 MiB (32 << 20 bytes) above the resident size measured just before the
        // open.
        EXPECT_LT(testing_support::PeakResidentBytes() - before, 32 << 20);
    }
}

}  // namespace
