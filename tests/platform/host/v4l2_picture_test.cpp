// Camera pictures in the YUV and RGB layouts V4L2 devices send, turned into
// full-range BGR: each layout, both ranges, both colour coefficient sets.

#include "platform/host/v4l2_picture.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

struct Yuv {
    int y, u, v;
};

// The encoder a camera applies: gamma-corrected RGB to Y'CbCr.
Yuv encode(Rgb c, bool full_range, bool bt709) {
    const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114;
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    const double cb = (b - y) / (2 * (1 - kb)), cr = (r - y) / (2 * (1 - kr));
    const auto q = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    if (full_range) return {q(255 * y), q(128 + 255 * cb), q(128 + 255 * cr)};
    return {q(16 + 219 * y), q(128 + 224 * cb), q(128 + 224 * cr)};
}

// A 4 x 2 picture, its left half `left` and its right half `right`, laid
// out as `fourcc` with `pad` bytes after each line of the first plane.
std::vector<std::uint8_t> lay_out(std::uint32_t fourcc, Rgb left, Rgb right, bool full_range, bool bt709,
                                  std::size_t stride) {
    const int w = 4, h = 2;
    const Yuv a = encode(left, full_range, bt709), b = encode(right, full_range, bt709);
    const auto at = [&](int x) { return x < 2 ? a : b; };
    const auto rgb_at = [&](int x) { return x < 2 ? left : right; };
    std::vector<std::uint8_t> p;
    const auto line_end = [&](std::size_t start) { p.resize(start + stride, 0); };
    switch (fourcc) {
        case V4L2_PIX_FMT_YUYV:
        case V4L2_PIX_FMT_YVYU:
        case V4L2_PIX_FMT_UYVY:
        case V4L2_PIX_FMT_VYUY:
            for (int y = 0; y < h; ++y) {
                const std::size_t start = p.size();
                for (int x = 0; x < w; x += 2) {
                    const Yuv c = at(x);
                    const std::uint8_t u = static_cast<std::uint8_t>(c.u), v = static_cast<std::uint8_t>(c.v),
                                       l = static_cast<std::uint8_t>(c.y);
                    if (fourcc == V4L2_PIX_FMT_YUYV) p.insert(p.end(), {l, u, l, v});
                    if (fourcc == V4L2_PIX_FMT_YVYU) p.insert(p.end(), {l, v, l, u});
                    if (fourcc == V4L2_PIX_FMT_UYVY) p.insert(p.end(), {u, l, v, l});
                    if (fourcc == V4L2_PIX_FMT_VYUY) p.insert(p.end(), {v, l, u, l});
                }
                line_end(start);
            }
            return p;
        case V4L2_PIX_FMT_RGB24:
        case V4L2_PIX_FMT_BGR24:
        case V4L2_PIX_FMT_GREY:
            for (int y = 0; y < h; ++y) {
                const std::size_t start = p.size();
                for (int x = 0; x < w; ++x) {
                    const Rgb c = rgb_at(x);
                    if (fourcc == V4L2_PIX_FMT_RGB24)
                        p.insert(p.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
                    if (fourcc == V4L2_PIX_FMT_BGR24)
                        p.insert(p.end(), {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r)});
                    if (fourcc == V4L2_PIX_FMT_GREY) p.push_back(static_cast<std::uint8_t>(at(x).y));
                }
                line_end(start);
            }
            return p;
        default: break;
    }
    // Planar and semi-planar: a luma plane, then chroma.
    for (int y = 0; y < h; ++y) {
        const std::size_t start = p.size();
        for (int x = 0; x < w; ++x) p.push_back(static_cast<std::uint8_t>(at(x).y));
        line_end(start);
    }
    const bool nv = fourcc == V4L2_PIX_FMT_NV12 || fourcc == V4L2_PIX_FMT_NV21 || fourcc == V4L2_PIX_FMT_NV16 ||
                    fourcc == V4L2_PIX_FMT_NV61;
    const bool v_first = fourcc == V4L2_PIX_FMT_NV21 || fourcc == V4L2_PIX_FMT_NV61 || fourcc == V4L2_PIX_FMT_YVU420;
    const int chroma_rows =
        (fourcc == V4L2_PIX_FMT_NV16 || fourcc == V4L2_PIX_FMT_NV61 || fourcc == V4L2_PIX_FMT_YUV422P) ? h : h / 2;
    if (nv) {
        for (int y = 0; y < chroma_rows; ++y) {
            const std::size_t start = p.size();
            for (int x = 0; x < w; x += 2) {
                const Yuv c = at(x);
                p.push_back(static_cast<std::uint8_t>(v_first ? c.v : c.u));
                p.push_back(static_cast<std::uint8_t>(v_first ? c.u : c.v));
            }
            line_end(start);
        }
        return p;
    }
    for (int plane = 0; plane < 2; ++plane) {
        const bool is_u = (plane == 0) != v_first;
        for (int y = 0; y < chroma_rows; ++y) {
            const std::size_t start = p.size();
            for (int x = 0; x < w; x += 2) p.push_back(static_cast<std::uint8_t>(is_u ? at(x).u : at(x).v));
            p.resize(start + stride / 2, 0);
        }
    }
    return p;
}

struct LayoutCase {
    std::uint32_t fourcc;
    bool full_range;
    bool bt709;
    std::size_t padding;  // bytes after each line of the first plane
};

std::string case_name(const LayoutCase& c) {
    std::string name = host::fourcc_name(c.fourcc);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name + (c.full_range ? "_full" : "_limited") + (c.bt709 ? "_709" : "_601") + (c.padding ? "_padded" : "");
}

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << case_name(c); }

class CameraLayouts : public ::testing::TestWithParam<LayoutCase> {};

// The colour-bar levels a camera sends: black, 75 % white and the 75 %
// primaries, left and right of each picture.
TEST_P(CameraLayouts, ComeOutInFullRangeBgr) {
    const LayoutCase& c = GetParam();
    const bool grey = c.fourcc == V4L2_PIX_FMT_GREY;
    const std::vector<std::pair<Rgb, Rgb>> pairs =
        grey ? std::vector<std::pair<Rgb, Rgb>>{{{0, 0, 0}, {191, 191, 191}}, {{255, 255, 255}, {64, 64, 64}}}
             : std::vector<std::pair<Rgb, Rgb>>{{{0, 0, 0}, {191, 191, 191}},
                                                {{191, 0, 0}, {0, 0, 191}},
                                                {{0, 191, 0}, {191, 191, 0}},
                                                {{255, 255, 255}, {191, 0, 191}}};
    const std::size_t stride = host::least_stride(c.fourcc, 4) + c.padding;
    for (const auto& [left, right] : pairs) {
        const std::vector<std::uint8_t> picture = lay_out(c.fourcc, left, right, c.full_range, c.bt709, stride);
        host::PictureLayout layout{c.fourcc, 4, 2, stride, c.full_range, c.bt709};
        ASSERT_LE(host::picture_bytes(layout), picture.size());
        ASSERT_GT(host::picture_bytes(layout), picture.size() - c.padding - 1);
        host::Frame frame;
        ASSERT_TRUE(host::picture_to_bgr(layout, picture.data(), picture.size(), frame));
        ASSERT_EQ(frame.width, 4);
        ASSERT_EQ(frame.height, 2);
        ASSERT_EQ(frame.bgr.size(), 4u * 2 * 3);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                const Rgb want = x < 2 ? left : right;
                const std::uint8_t* px = frame.bgr.data() + (y * 4 + x) * 3;
                const std::string where = "pixel " + std::to_string(x) + "," + std::to_string(y) + " of " +
                                          std::to_string(left.r) + "/" + std::to_string(left.g) + "/" +
                                          std::to_string(left.b) + " | " + std::to_string(right.r) + "/" +
                                          std::to_string(right.g) + "/" + std::to_string(right.b);
                EXPECT_NEAR(px[2], want.r, 2) << where;
                EXPECT_NEAR(px[1], want.g, 2) << where;
                EXPECT_NEAR(px[0], want.b, 2) << where;
            }
    }
}

// How `padded` is not `packed` (the same picture in rows without padding)
// in rows of `stride` bytes with zero padding; "" when it is.
std::string layout_mismatch(const host::Frame& padded, const host::Frame& packed, std::size_t stride) {
    const std::size_t row = static_cast<std::size_t>(packed.width) * 3;
    if (padded.width != packed.width || padded.height != packed.height) return "another size";
    if (padded.bgr.size() != stride * static_cast<std::size_t>(packed.height)) return "another length";
    for (std::size_t y = 0; y < static_cast<std::size_t>(packed.height); ++y)
        for (std::size_t i = 0; i < stride; ++i)
            if (padded.bgr[y * stride + i] != (i < row ? packed.bgr[y * row + i] : 0))
                return (i < row ? "pixel byte " : "padding byte ") + std::to_string(i) + " of row " + std::to_string(y);
    return "";
}

// A capture window hands the conversion a bitmap's frame, rows padded to 4
// bytes: at a width that needs padding, the rows land at that stride in the
// frame's own storage, with zero padding, as they come in rows without.
// (Cameras give YUV pictures an even width: chroma comes in pairs.)
TEST_P(CameraLayouts, LandAtTheStrideOfTheFrameTheyAreHanded) {
    const LayoutCase& c = GetParam();
    constexpr int width = 638, height = 479;
    constexpr std::size_t stride = 1916;  // 638 * 3 = 1914, rounded up to 4
    const host::PictureLayout layout{c.fourcc,     width,  height, host::least_stride(c.fourcc, width) + c.padding,
                                     c.full_range, c.bt709};
    // Any bytes are a picture in these layouts.
    std::vector<std::uint8_t> picture(host::picture_bytes(layout));
    std::uint32_t seed = 12345;
    for (std::uint8_t& b : picture) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    host::Frame packed;
    ASSERT_TRUE(host::picture_to_bgr(layout, picture.data(), picture.size(), packed));
    host::Frame padded;
    padded.row_alignment = 4;
    padded.bgr.assign(stride * height, 0xEE);
    const std::uint8_t* storage = padded.bgr.data();
    ASSERT_TRUE(host::picture_to_bgr(layout, picture.data(), picture.size(), padded));
    EXPECT_EQ(layout_mismatch(padded, packed, stride), "");
    EXPECT_EQ(padded.bgr.data(), storage);
}

std::vector<LayoutCase> all_cases() {
    std::vector<LayoutCase> cases;
    for (std::uint32_t f : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_YVYU, V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_VYUY,
                            V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_NV21, V4L2_PIX_FMT_NV16, V4L2_PIX_FMT_NV61,
                            V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_YVU420, V4L2_PIX_FMT_YUV422P, V4L2_PIX_FMT_GREY})
        for (bool full : {false, true})
            for (bool hd : {false, true}) cases.push_back({f, full, hd, 0});
    for (std::uint32_t f : {V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24}) cases.push_back({f, true, false, 0});
    for (std::uint32_t f : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_BGR24})
        cases.push_back({f, false, false, 8});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachLayout, CameraLayouts, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& p) { return case_name(p.param); });

// At an odd width the last pixel's chroma is the last sample of a chroma
// line. In lines padded to an even length it is there; in lines of the
// width's own length it is cut in half, and the last pixel shares the
// pair before it instead of reading into the next line or past the picture.
TEST(CameraLayouts, AnOddWidthReadsNoChromaPastItsLine) {
    constexpr int width = 5, height = 3;
    for (std::uint32_t f : {V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_NV21, V4L2_PIX_FMT_NV16, V4L2_PIX_FMT_NV61,
                            V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_YVU420, V4L2_PIX_FMT_YUV422P}) {
        const bool semi_planar = f == V4L2_PIX_FMT_NV12 || f == V4L2_PIX_FMT_NV21 || f == V4L2_PIX_FMT_NV16 ||
                                 f == V4L2_PIX_FMT_NV61;
        const bool full_height = f == V4L2_PIX_FMT_NV16 || f == V4L2_PIX_FMT_NV61 || f == V4L2_PIX_FMT_YUV422P;
        for (const std::size_t stride : {std::size_t{6}, std::size_t{5}}) {
            SCOPED_TRACE(host::fourcc_name(f) + " in lines of " + std::to_string(stride));
            const host::PictureLayout layout{f, width, height, stride, false, false};
            // Grey everywhere but the third pair's chroma, at its highest:
            // a pixel that takes it comes out a strong magenta. The buffer
            // is exactly as long as the picture.
            std::vector<std::uint8_t> picture(host::picture_bytes(layout), 128);
            const std::size_t luma = stride * height, rows = full_height ? height : (height + 1) / 2;
            const std::size_t half = stride / 2;
            for (std::size_t r = 0; r < rows; ++r) {
                if (semi_planar) {
                    // Bytes 4 and 5 of the line, where the line has them.
                    for (const std::size_t b : {std::size_t{4}, std::size_t{5}})
                        if (b < stride) picture[luma + r * stride + b] = 255;
                } else if (half > 2) {
                    picture[luma + r * half + 2] = 255;
                    picture[luma + (rows + r) * half + 2] = 255;
                }
            }
            host::Frame frame;
            ASSERT_TRUE(host::picture_to_bgr(layout, picture.data(), picture.size(), frame));
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = frame.row(y);
                for (int x = 0; x < 4; ++x) {
                    EXPECT_NEAR(row[x * 3], row[x * 3 + 1], 2) << x << "," << y << " is grey";
                    EXPECT_NEAR(row[x * 3 + 2], row[x * 3 + 1], 2) << x << "," << y << " is grey";
                }
                const std::uint8_t* last = row + 4 * 3;
                if (stride == 6) {
                    EXPECT_GT(last[2], last[1] + 100) << "the last pixel's own red, row " << y;
                    EXPECT_GT(last[0], last[1] + 100) << "the last pixel's own blue, row " << y;
                } else {
                    EXPECT_NEAR(last[0], last[1], 2) << "the pair before it, row " << y;
                    EXPECT_NEAR(last[2], last[1], 2) << "the pair before it, row " << y;
                }
            }
        }
    }
}

TEST(CameraLayouts, LeaveUnknownLayoutsToLibv4l2) {
    for (std::uint32_t f : {V4L2_PIX_FMT_SBGGR8, V4L2_PIX_FMT_RGB565, V4L2_PIX_FMT_HSV24}) {
        EXPECT_FALSE(host::converted_here(f)) << host::fourcc_name(f);
        host::Frame frame;
        const std::vector<std::uint8_t> bytes(64);
        EXPECT_FALSE(host::picture_to_bgr({f, 4, 2, 8, false, false}, bytes.data(), bytes.size(), frame));
    }
    EXPECT_EQ(host::fourcc_name(V4L2_PIX_FMT_MJPEG), "MJPG");
}

// A webcam's MJPEG picture: a JPEG of the colour-bar levels, as libjpeg
// writes it, and the same without its Huffman tables, as webcams send it.
// The columns are 16 pixels wide unless `width` says otherwise.
std::vector<std::uint8_t> jpeg_of(const std::vector<Rgb>& columns, int height, bool strip_tables, int width = 0) {
    if (width == 0) width = static_cast<int>(columns.size()) * 16;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = columns[static_cast<std::size_t>(x) * columns.size() / static_cast<std::size_t>(width)];
            rgb.insert(rgb.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
        }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rgb.data() + static_cast<std::size_t>(cinfo.next_scanline) * width * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> jpeg(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&cinfo);
    if (strip_tables)  // every DHT segment (FF C4) taken out
        for (std::size_t i = 2; i + 4 < jpeg.size() && !(jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA);) {
            const std::size_t length = static_cast<std::size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
            if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC4)
                jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(i),
                           jpeg.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
            else
                i += 2 + length;
        }
    return jpeg;
}

TEST(CameraLayouts, DecodeMjpegWithOrWithoutItsHuffmanTables) {
    const std::vector<Rgb> columns = {{0, 0, 0}, {191, 191, 191}, {191, 0, 0}, {0, 0, 191}};
    for (bool stripped : {false, true}) {
        const std::vector<std::uint8_t> jpeg = jpeg_of(columns, 16, stripped);
        host::Frame frame;
        ASSERT_TRUE(host::picture_to_bgr({V4L2_PIX_FMT_MJPEG, 64, 16, 0, true, false}, jpeg.data(), jpeg.size(), frame))
            << "stripped " << stripped;
        ASSERT_EQ(frame.bgr.size(), 64u * 16 * 3);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::uint8_t* px = frame.bgr.data() + (8 * 64 + i * 16 + 8) * 3;
            EXPECT_NEAR(px[2], columns[i].r, 4) << i;
            EXPECT_NEAR(px[1], columns[i].g, 4) << i;
            EXPECT_NEAR(px[0], columns[i].b, 4) << i;
        }
    }
    // Broken, cut short, or of another size than the camera said: nothing.
    const std::vector<std::uint8_t> jpeg = jpeg_of(columns, 16, false);
    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + 20);
    const std::vector<std::uint8_t> junk(200, 0x5a);
    host::Frame frame;
    EXPECT_FALSE(host::picture_to_bgr({V4L2_PIX_FMT_MJPEG, 64, 16, 0, true, false}, cut.data(), cut.size(), frame));
    EXPECT_FALSE(host::picture_to_bgr({V4L2_PIX_FMT_MJPEG, 64, 16, 0, true, false}, junk.data(), junk.size(), frame));
    EXPECT_FALSE(host::picture_to_bgr({V4L2_PIX_FMT_MJPEG, 32, 16, 0, true, false}, jpeg.data(), jpeg.size(), frame));
    EXPECT_TRUE(frame.bgr.empty());
}

// The decoded picture, rows padded to 4 bytes, trades places with the
// frame handed in: its pixels are those of rows without padding.
TEST(CameraLayouts, MjpegLandsAtTheStrideOfTheFrameItIsHanded) {
    const std::vector<Rgb> columns = {{0, 0, 0}, {191, 191, 191}, {191, 0, 0}, {0, 0, 191}, {0, 191, 0}};
    const std::vector<std::uint8_t> jpeg = jpeg_of(columns, 479, true, 637);
    const host::PictureLayout layout{V4L2_PIX_FMT_MJPEG, 637, 479, 0, true, false};
    host::Frame packed;
    ASSERT_TRUE(host::picture_to_bgr(layout, jpeg.data(), jpeg.size(), packed));
    host::Frame padded;
    padded.row_alignment = 4;
    for (int grab = 0; grab < 3; ++grab) {
        std::fill(padded.bgr.begin(), padded.bgr.end(), std::uint8_t{0xEE});
        ASSERT_TRUE(host::picture_to_bgr(layout, jpeg.data(), jpeg.size(), padded)) << grab;
        EXPECT_EQ(padded.row_alignment, 4u);
        EXPECT_EQ(layout_mismatch(padded, packed, 1912), "") << grab;
    }
    // A picture that does not decode leaves the frame handed in as it was.
    const std::vector<std::uint8_t> before = padded.bgr;
    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    EXPECT_FALSE(host::picture_to_bgr(layout, cut.data(), cut.size(), padded));
    EXPECT_EQ(padded.bgr, before);
}

}  // namespace
