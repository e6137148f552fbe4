/*
 * Tests the y4m: camera on small Y4M files. The fixture writes each content to a new numbered file
 * in a temporary folder and opens it. Helpers build 4x2 frames from studio-range colours, and
 * shown() matches a delivered BGR frame against a list of expected pictures, within 2 per channel.
 * The tests check when each frame is shown, counted from the first grab, and the frame rate each
 * header gives. They also check every 8-bit chroma layout and odd sizes, and that deeper layouts
 * and broken files throw CameraError when the camera is opened.
 */
#include "platform/host/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// Studio-range colours and what they are in full-range BGR.
struct Colour {
    // The bytes a Y4M file stores for the colour, and the BGR each must decode to, within 2.
    std::uint8_t y, u, v;
    std::array<int, 3> bgr;
};
constexpr Colour black{16, 128, 128, {0, 0, 0}};
constexpr Colour white{235, 128, 128, {255, 255, 255}};
constexpr Colour red{81, 90, 240, {0, 0, 255}};
constexpr Colour green{145, 54, 34, {0, 255, 0}};
constexpr Colour blue{41, 240, 110, {255, 0, 0}};
constexpr Colour grey{126, 128, 128, {128, 128, 128}};

// One 4x2 picture: each half shares one chroma sample (4:2:0), and the luma
// of each pixel is its own. `left_luma` overrides the left half's lumas.
struct Picture {
    Colour left, right;
    std::array<std::uint8_t, 4> left_luma;  // (0,0) (1,0) (0,1) (1,1)
};

// Writes one 4:2:0 frame of 12 bytes. It has two rows of four lumas, the left two from left_luma
// and the right two from the right colour. One U sample per half follows, then one V sample per
// half.
Bytes payload(const Picture& p) {
    const auto& l = p.left_luma;
    Bytes b;
    for (int row = 0; row < 2; ++row) {
        b += static_cast<char>(l[static_cast<std::size_t>(row * 2)]);
        b += static_cast<char>(l[static_cast<std::size_t>(row * 2 + 1)]);
        b += Bytes(2, static_cast<char>(p.right.y));
    }
    b += static_cast<char>(p.left.u);
    b += static_cast<char>(p.right.u);
    b += static_cast<char>(p.left.v);
    b += static_cast<char>(p.right.v);
    return b;
}

// Gives every pixel of the left half its colour's own luma.
Picture solid(Colour left, Colour right) { return {left, right, {left.y, left.y, left.y, left.y}}; }

// Frame 0 has a black and white checker on its left: luma per pixel.
const std::vector<Picture> four_pictures = {
    {grey, red, {black.y, white.y, white.y, black.y}},
    solid(green, blue),
    solid(white, black),
    solid(red, green),
};

// The right half decodes to its colour. On the left, a luma exactly black's or white's decodes as
// black or white, since the checker's left chroma is grey's neutral 128; any other luma gives the
// left colour.
std::array<int, 3> expected_at(const Picture& p, int x, int y) {
    if (x >= 2) return p.right.bgr;
    const std::uint8_t luma = p.left_luma[static_cast<std::size_t>(y * 2 + x)];
    return luma == black.y ? black.bgr : luma == white.y ? white.bgr : p.left.bgr;
}

Bytes video(const Bytes& header, const std::vector<Picture>& pictures) {
    Bytes file = header + "\n";
    // The second frame header carries parameters after FRAME, which the reader must skip up to the
    // newline.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        file += (i == 1 ? Bytes("FRAME Ip XYZ=1\n") : Bytes("FRAME\n")) + payload(pictures[i]);
    return file;
}

class Y4mFiles : public ::testing::Test {
protected:
    Y4mFiles() : folder_(fs::temp_directory_path() / ("fulgrenix-y4m-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(folder_);
    }
    ~Y4mFiles() override { fs::remove_all(folder_); }

    // Each call writes a new file (video0.y4m, video1.y4m and so on), so contents within a test
    // never overwrite one another.
    std::unique_ptr<host::Camera> open(const Bytes& content) {
        const fs::path path = folder_ / ("video" + std::to_string(count_++) + ".y4m");
        std::ofstream(path, std::ios::binary) << content;
        return host::open_camera("y4m:" + path.string());
    }

    fs::path folder_;
    int count_ = 0;
};

// Which of `pictures` the frame shows; -1 when it is none of them.
int shown(const host::Frame& frame, const std::vector<Picture>& pictures) {
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // A frame of any size other than 4x2 matches no picture.
        bool same = frame.width == 4 && frame.height == 2;
        for (int y = 0; y < 2 && same; ++y)
            for (int x = 0; x < 4 && same; ++x)
                for (std::size_t c = 0; c < 3 && same; ++c)
                    same = std::abs(frame.bgr[static_cast<std::size_t>((y * 4 + x) * 3) + c] -
                                    expected_at(pictures[i], x, y)[c]) <= 2;
        if (same) return static_cast<int>(i);
    }
    return -1;
}

TEST_F(Y4mFiles, PlaysFromTheFirstGrabAtItsRateSkippingLateFramesAndHoldingTheLast) {
    auto camera = open(video("YUV4MPEG2 W4 H2 F10:1 Ip A1:1 C420jpeg", four_pictures));
    const std::int64_t start = 7000;  // the session clock is long past zero
    const std::pair<std::int64_t, int> grabs[] = {
        {0, 0}, {99, 0}, {100, 1}, {199, 1}, {350, 3} /* frame 2 is never shown */, {400, 3}, {60000, 3}};
    for (const auto& [after, expected] : grabs) {
        host::Frame frame;
        ASSERT_TRUE(camera->grab(start + after, frame));
        EXPECT_EQ(shown(frame, four_pictures), expected) << after << " ms after the first grab";
    }
}

TEST_F(Y4mFiles, ShowsEveryFrameWhenGrabbedInTime) {
    auto camera = open(video("YUV4MPEG2 W4 H2 F10:1", four_pictures));
    for (int i = 0; i < 4; ++i) {
        host::Frame frame;
        // Grabs at 50, 150, 250 and 350 ms each fall midway through a frame's 100 ms, so none is
        // skipped.
        ASSERT_TRUE(camera->grab(100 * i + 50, frame));
        EXPECT_EQ(shown(frame, four_pictures), i);
    }
}

// Frame 1 must come exactly at the first millisecond at or past 1000*den/num.
TEST_F(Y4mFiles, HeadersGiveTheRateAndAcceptEvery420Layout) {
    // For example, 30000:1001 gives 1000 * 1001 / 30000 = 33.37 ms, so 34, and 3:1 gives 333.3, so
    // 334. A missing rate or 0:0 gives 40 ms.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"YUV4MPEG2 W4 H2 F10:1", 100},
        {"YUV4MPEG2 W4 H2", 40},
        {"YUV4MPEG2 H2 W4 F0:0 C420", 40},
        {"YUV4MPEG2 W4 H2 F30000:1001 C420paldv", 34},
        {"YUV4MPEG2 W4 H2 F3:1 C420mpeg2 Xanything", 334},
        {"YUV4MPEG2 W4 H2 F1:2", 2000},
    };
    const std::vector<Picture> two = {solid(red, blue), solid(green, white)};
    for (const auto& [header, second_at] : cases) {
        SCOPED_TRACE(header);
        auto camera = open(video(header, two));
        host::Frame frame;
        ASSERT_TRUE(camera->grab(0, frame));
        EXPECT_EQ(shown(frame, two), 0);
        ASSERT_TRUE(camera->grab(second_at - 1, frame));
        EXPECT_EQ(shown(frame, two), 0);
        ASSERT_TRUE(camera->grab(second_at, frame));
        EXPECT_EQ(shown(frame, two), 1);
    }
}

// A 3x3 picture has 2x2 chroma: the last column and row get their own sample.
TEST_F(Y4mFiles, OddSizesRoundChromaUp) {
    // Nine luma bytes, all white except the last pixel, which is red.
    Bytes frame_bytes(9, static_cast<char>(white.y));
    frame_bytes[8] = static_cast<char>(red.y);
    // The 2x2 U and V planes hold neutral 128 except for the bottom-right sample. That sample
    // alone covers pixel (2, 2) and carries red.
    frame_bytes += Bytes("\x80\x80\x80") + static_cast<char>(red.u) + Bytes("\x80\x80\x80") + static_cast<char>(red.v);
    auto camera = open("YUV4MPEG2 W3 H3 F25:1\nFRAME\n" + frame_bytes);
    host::Frame frame;
    ASSERT_TRUE(camera->grab(0, frame));
    ASSERT_EQ(frame.width, 3);
    ASSERT_EQ(frame.height, 3);
    for (int i = 0; i < 9; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(frame.bgr[static_cast<std::size_t>(i * 3) + c], (i == 8 ? red : white).bgr[c], 2)
                << "pixel " << i << " channel " << c;
}

// Red on the left, blue on the right, in each chroma layout a Y4M file can
// have at 8 bits; grey only has no colour planes at all.
TEST_F(Y4mFiles, ReadsEveryEightBitChromaLayout) {
    struct Layout {
        const char* tag;
        int chroma_width, chroma_height;  // of the 4x2 picture; 0 for grey only
    };
    // Chroma plane sizes for a 4x2 picture: 4:2:0 halves both sides, 4:2:2 halves the width and
    // 4:4:4 keeps both.
    for (const Layout& l : {Layout{"420", 2, 1}, Layout{"422", 2, 2}, Layout{"444", 4, 2}, Layout{"mono", 0, 0}}) {
        SCOPED_TRACE(l.tag);
        Bytes pixels;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) pixels += static_cast<char>(x < 2 ? red.y : blue.y);
        // The U plane comes first, then V, each red on its left half and blue on its right.
        for (const auto plane : {&Colour::u, &Colour::v})
            for (int y = 0; y < l.chroma_height; ++y)
                for (int x = 0; x < l.chroma_width; ++x)
                    pixels += static_cast<char>(x < l.chroma_width / 2 ? red.*plane : blue.*plane);
        auto camera = open("YUV4MPEG2 W4 H2 C" + Bytes(l.tag) + "\nFRAME\n" + pixels);
        host::Frame frame;
        ASSERT_TRUE(camera->grab(0, frame));
        // Four by two pixels of three bytes each.
        ASSERT_EQ(frame.bgr.size(), 24u);
        for (int i = 0; i < 8; ++i) {
            const Colour& c = i % 4 < 2 ? red : blue;
            for (std::size_t k = 0; k < 3; ++k) {
                // Grey only: the luma's grey, each channel alike.
                const int expected = l.chroma_width == 0 ? std::clamp((298 * (c.y - 16) + 128) >> 8, 0, 255) : c.bgr[k];
                EXPECT_NEAR(frame.bgr[static_cast<std::size_t>(i * 3) + k], expected, 2) << "pixel " << i;
            }
        }
    }
}

TEST_F(Y4mFiles, DeeperLayoutsAreRefusedByName) {
    // The refusal must name the tag and list the layouts that are read.
    for (const char* tag : {"420p10", "444alpha", "422p12", "mono16"}) {
        try {
            open("YUV4MPEG2 W4 H2 C" + Bytes(tag) + "\nFRAME\n" + Bytes(64, '\x80'));
            ADD_FAILURE() << tag << " accepted";
        } catch (const host::CameraError& e) {
            const std::string said = e.what();
            EXPECT_NE(said.find(tag), std::string::npos) << said;
            EXPECT_NE(said.find("4:2:0, 4:2:2, 4:4:4 and mono"), std::string::npos) << said;
        }
    }
}

TEST_F(Y4mFiles, BrokenFilesAreRefusedAtOpen) {
    const Bytes good = video("YUV4MPEG2 W4 H2 F10:1", four_pictures);
    // A 4x2 frame in 4:4:4 needs 24 bytes, one more than given here. The endless header never
    // reaches a newline.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", ""},
        {"not Y4M", "hello, world\n"},
        {"other magic", "YUV4MPEG3 W4 H2\nFRAME\n" + payload(four_pictures[0])},
        {"header without end", "YUV4MPEG2 W4 H2"},
        {"endless header", "YUV4MPEG2 W4 H2 X" + Bytes(10000, 'a')},
        {"no width", "YUV4MPEG2 H2 F10:1\nFRAME\n" + payload(four_pictures[0])},
        {"no height", "YUV4MPEG2 W4 F10:1\nFRAME\n" + payload(four_pictures[0])},
        {"garbage width", "YUV4MPEG2 W4x H2\nFRAME\n" + payload(four_pictures[0])},
        {"zero width", "YUV4MPEG2 W0 H2\nFRAME\n"},
        {"absurd size", "YUV4MPEG2 W100000 H100000\nFRAME\n" + payload(four_pictures[0])},
        {"4:4:4 too short", "YUV4MPEG2 W4 H2 C444\nFRAME\n" + Bytes(23, '\x80')},
        {"zero rate", "YUV4MPEG2 W4 H2 F0:1\nFRAME\n" + payload(four_pictures[0])},
        {"zero rate base", "YUV4MPEG2 W4 H2 F10:0\nFRAME\n" + payload(four_pictures[0])},
        {"bad rate", "YUV4MPEG2 W4 H2 F10\nFRAME\n" + payload(four_pictures[0])},
        {"no frames", "YUV4MPEG2 W4 H2 F10:1\n"},
        {"last frame truncated", good.substr(0, good.size() - 1)},
        {"frame header truncated", good + "FRA"},
        {"bad frame marker", "YUV4MPEG2 W4 H2\nFRAMX\n" + payload(four_pictures[0])},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(open(content), host::CameraError);
    }
    EXPECT_THROW(host::open_camera("y4m:" + (folder_ / "missing.y4m").string()), host::CameraError);
}

}  // namespace
