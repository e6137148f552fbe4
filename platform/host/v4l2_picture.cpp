/*
 * Turns one camera picture into a frame of BGR rows with full-range colour. shape_of maps each
 * pixel format to a Kind plus where its luma and chroma sit; least_stride and picture_bytes size
 * pictures from that, and picture_to_bgr walks the rows through fixed-point tables picked by range
 * and coefficient set. JPEG pictures go to libjpeg through decode_jpeg instead. The tables are
 * built once and shared by every call.
 */
#include "platform/host/v4l2_picture.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace host {
namespace {

// none stands for a format not converted here; jpeg is decoded by libjpeg rather than through the
// tables.
enum class Kind { packed_422, semi_planar, planar, rgb, bgr, grey, jpeg, none };

struct Shape {
    Kind kind = Kind::none;
    // In YUYV a pair reads Y0 U Y1 V, giving y 0, u 1, v 3; the second pixel's luma sits at
    // y_offset + 2.
    int y_offset = 0, u_offset = 0, v_offset = 0;  // packed 4:2:2: byte positions in a 4-byte pair
    bool v_first = false;                          // semi-planar and planar: V before U
    bool full_height_chroma = false;               // 4:2:2 planes rather than 4:2:0
};

// Any other code gives Kind::none, which every caller takes as not converted here.
Shape shape_of(std::uint32_t fourcc) {
    switch (fourcc) {
        case V4L2_PIX_FMT_YUYV: return {Kind::packed_422, 0, 1, 3};
        case V4L2_PIX_FMT_YVYU: return {Kind::packed_422, 0, 3, 1};
        case V4L2_PIX_FMT_UYVY: return {Kind::packed_422, 1, 0, 2};
        case V4L2_PIX_FMT_VYUY: return {Kind::packed_422, 1, 2, 0};
        case V4L2_PIX_FMT_NV12: return {Kind::semi_planar, 0, 0, 0, false, false};
        case V4L2_PIX_FMT_NV21: return {Kind::semi_planar, 0, 0, 0, true, false};
        case V4L2_PIX_FMT_NV16: return {Kind::semi_planar, 0, 0, 0, false, true};
        case V4L2_PIX_FMT_NV61: return {Kind::semi_planar, 0, 0, 0, true, true};
        case V4L2_PIX_FMT_YUV420: return {Kind::planar, 0, 0, 0, false, false};
        case V4L2_PIX_FMT_YVU420: return {Kind::planar, 0, 0, 0, true, false};
        case V4L2_PIX_FMT_YUV422P: return {Kind::planar, 0, 0, 0, false, true};
        case V4L2_PIX_FMT_RGB24: return {Kind::rgb};
        case V4L2_PIX_FMT_BGR24: return {Kind::bgr};
        case V4L2_PIX_FMT_GREY: return {Kind::grey};
        case V4L2_PIX_FMT_MJPEG:
        case V4L2_PIX_FMT_JPEG: return {Kind::jpeg};
        default: return {};
    }
}

std::uint8_t clip(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Fixed-point tables, 16 fractional bits, for one range and coefficient set.
struct Tables {
    std::array<int, 256> luma{}, r_from_v{}, g_from_u{}, g_from_v{}, b_from_u{};
};

// Each table maps a byte value to its share of a channel, times 65536. Limited range stretches
// luma 16-235 and chroma 16-240 onto 0-255, so luma 16 gives 0 and 235 gives 255. The chroma
// factors invert Y = kr R + kg G + kb B with V and U scaled from R-Y and B-Y: full-range SD V 255
// adds 1.402 * 127, about 178, to red.
Tables make_tables(bool full_range, bool bt709) {
    const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
    Tables t;
    for (int i = 0; i < 256; ++i) {
        const double y = full_range ? i : (i - 16) * 255.0 / 219.0;
        const double c = full_range ? i - 128.0 : (i - 128) * 255.0 / 224.0;
        const auto fixed = [](double v) { return static_cast<int>(std::lround(v * 65536.0)); };
        // Adding half of 65536 makes each later shift by 16 round to nearest instead of down:
        // 100.6 comes out 101.
        t.luma[i] = fixed(y) + 32768;  // rounds at the final shift
        t.r_from_v[i] = fixed(2 * (1 - kr) * c);
        t.b_from_u[i] = fixed(2 * (1 - kb) * c);
        t.g_from_u[i] = fixed(-2 * (1 - kb) * kb / kg * c);
        t.g_from_v[i] = fixed(-2 * (1 - kr) * kr / kg * c);
    }
    return t;
}

// Built once, on first use, in the order (limited, SD), (limited, HD), (full, SD), (full, HD), so
// the index is 2 for full range plus 1 for HD.
const Tables& tables(bool full_range, bool bt709) {
    static const std::array<Tables, 4> all = {make_tables(false, false), make_tables(false, true),
                                              make_tables(true, false), make_tables(true, true)};
    return all[(full_range ? 2 : 0) + (bt709 ? 1 : 0)];
}

// Sums can leave 0-255 for strong chroma, so each channel is clipped after the shift.
void put(const Tables& t, int y, int u, int v, std::uint8_t* bgr) {
    const int l = t.luma[y];
    bgr[0] = clip((l + t.b_from_u[u]) >> 16);
    bgr[1] = clip((l + t.g_from_u[u] + t.g_from_v[v]) >> 16);
    bgr[2] = clip((l + t.r_from_v[v]) >> 16);
}

// 4:2:0 halves the rows, rounding up: a height of 5 has 3 chroma rows.
std::size_t chroma_rows(const Shape& s, int height) {
    return static_cast<std::size_t>(s.full_height_chroma ? height : (height + 1) / 2);
}

// manager comes first, so the error pointer libjpeg holds, which points at it, can be cast back to
// the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    bool damaged = false;
};

// libjpeg's error exit must not unwind through its C frames: jump back to
// the frame that called it.
void jpeg_error_exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->back, 1); }

// A warning means damaged data (a picture cut short on the bus): the
// picture is skipped, quietly.
void jpeg_note(j_common_ptr cinfo, int level) {
    // libjpeg reports warnings at level -1; higher levels are trace messages and are ignored.
    if (level < 0) reinterpret_cast<JpegError*>(cinfo->err)->damaged = true;
}

bool decode_jpeg(const PictureLayout& l, const std::uint8_t* src, std::size_t bytes, Frame& out) {
    // Fewer than 4 bytes cannot hold even the start marker and one segment header.
    if (bytes < 4) return false;
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_error_exit;
    error.manager.emit_message = jpeg_note;
    // Decoded into a frame of its own, laid out as `out` asks, so a picture
    // that breaks halfway leaves `out` as it was; a whole one trades places
    // with `out`, which keeps the two buffers going round.
    static thread_local Frame decoded;
    // setjmp returns nonzero when jpeg_error_exit jumps back; the decoder is released and `out` is
    // untouched.
    if (setjmp(error.back) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, src, static_cast<unsigned long>(bytes));
    jpeg_read_header(&cinfo, TRUE);
    // A picture whose header size differs from the layout is refused before any pixel is decoded.
    if (static_cast<int>(cinfo.image_width) != l.width || static_cast<int>(cinfo.image_height) != l.height) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // libjpeg-turbo's BGR output writes rows straight in the frame's channel order.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    decoded.row_alignment = out.row_alignment;
    decoded.shape(l.width, l.height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW line = decoded.row(static_cast<int>(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Damaged data leaves `out` as it was; the partial picture stays in `decoded` and is
    // overwritten next time.
    if (error.damaged) return false;
    std::swap(out, decoded);
    return true;
}

}  // namespace

bool converted_here(std::uint32_t fourcc) { return shape_of(fourcc).kind != Kind::none; }

bool compressed(std::uint32_t fourcc) { return shape_of(fourcc).kind == Kind::jpeg; }

// Packed 4:2:2 stores two pixels per 4 bytes, so an odd width rounds up: 5 pixels take 3 pairs, 12
// bytes. Grey and the luma planes of planar layouts take one byte per pixel.
std::size_t least_stride(std::uint32_t fourcc, int width) {
    const std::size_t w = static_cast<std::size_t>(width);
    switch (shape_of(fourcc).kind) {
        case Kind::packed_422: return (w + 1) / 2 * 4;
        case Kind::rgb:
        case Kind::bgr: return w * 3;
        case Kind::none:
        case Kind::jpeg: return 0;
        default: return w;
    }
}

std::size_t picture_bytes(const PictureLayout& l) {
    const Shape s = shape_of(l.fourcc);
    const std::size_t h = static_cast<std::size_t>(l.height);
    switch (s.kind) {
        case Kind::none:
        case Kind::jpeg: return 0;
        // Semi-planar: an interleaved UV plane at the luma stride follows the luma. NV12 640x480
        // at stride 640 gives 307200 + 640 * 240 = 460800.
        case Kind::semi_planar: return l.stride * h + l.stride * chroma_rows(s, l.height);
        // Planar: two chroma planes at half the stride each. YUV420 640x480 at stride 640 gives
        // 307200 + 2 * 320 * 240 = 460800.
        case Kind::planar: return l.stride * h + 2 * (l.stride / 2) * chroma_rows(s, l.height);
        // The last line needs no padding after it.
        default: return h == 0 ? 0 : l.stride * (h - 1) + least_stride(l.fourcc, l.width);
    }
}

bool picture_to_bgr(const PictureLayout& l, const std::uint8_t* src, std::size_t bytes, Frame& out) {
    const Shape s = shape_of(l.fourcc);
    // JPEG skips the size check, since compressed pictures vary in length.
    if (s.kind == Kind::jpeg) return decode_jpeg(l, src, bytes, out);
    if (s.kind == Kind::none || bytes < picture_bytes(l)) return false;
    const Tables& t = tables(l.full_range, l.bt709);
    const int w = l.width, h = l.height;
    // A line of the chroma planes holds stride / 2 pairs of pixels' chroma
    // (two bytes each side by side, one byte each in planes of their own).
    // At an odd width a line of the width's own length ends half way
    // through the last pair: the last pixel then shares the pair before it,
    // rather than reading into the next line or past the picture.
    const std::size_t pairs = l.stride / 2;
    // A stride under 2 leaves no chroma pair to read.
    if ((s.kind == Kind::semi_planar || s.kind == Kind::planar) && pairs == 0) return false;
    const std::size_t last_pair = pairs == 0 ? 0 : pairs - 1;
    out.shape(w, h);
    // The chroma planes start right after the luma plane.
    const std::size_t luma_plane = l.stride * static_cast<std::size_t>(h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* line = src + l.stride * static_cast<std::size_t>(y);
        std::uint8_t* o = out.row(y);
        // In 4:2:0 two luma rows share one chroma row: rows 4 and 5 both read chroma row 2.
        const std::size_t cy = static_cast<std::size_t>(s.full_height_chroma ? y : y / 2);
        switch (s.kind) {
            case Kind::packed_422:
                for (int x = 0; x < w; ++x, o += 3) {
                    const std::uint8_t* pair = line + static_cast<std::size_t>(x / 2) * 4;
                    // Pixel 5 reads pair 2 (bytes 8 to 11) and its luma at y_offset + 2.
                    put(t, pair[s.y_offset + (x & 1) * 2], pair[s.u_offset], pair[s.v_offset], o);
                }
                break;
            case Kind::semi_planar: {
                const std::uint8_t* chroma = src + luma_plane + l.stride * cy;
                for (int x = 0; x < w; ++x, o += 3) {
                    const std::uint8_t* c = chroma + std::min(static_cast<std::size_t>(x / 2), last_pair) * 2;
                    put(t, line[x], s.v_first ? c[1] : c[0], s.v_first ? c[0] : c[1], o);
                }
                break;
            }
            case Kind::planar: {
                const std::size_t chroma_stride = l.stride / 2;
                const std::uint8_t* first = src + luma_plane + chroma_stride * cy;
                // The second chroma plane begins after the whole first one.
                const std::uint8_t* second = first + chroma_stride * chroma_rows(s, h);
                const std::uint8_t* u = s.v_first ? second : first;
                const std::uint8_t* v = s.v_first ? first : second;
                for (int x = 0; x < w; ++x, o += 3) {
                    const std::size_t i = std::min(static_cast<std::size_t>(x / 2), last_pair);
                    put(t, line[x], u[i], v[i], o);
                }
                break;
            }
            case Kind::rgb:
                for (int x = 0; x < w; ++x, o += 3) {
                    // RGB24 holds red first; the frame wants blue first.
                    o[0] = line[x * 3 + 2];
                    o[1] = line[x * 3 + 1];
                    o[2] = line[x * 3];
                }
                break;
            case Kind::bgr: std::copy(line, line + static_cast<std::size_t>(w) * 3, o); break;
            case Kind::grey:
                // Grey goes through the luma table alone, so limited-range grey is stretched like
                // luma.
                for (int x = 0; x < w; ++x, o += 3) o[0] = o[1] = o[2] = clip(t.luma[line[x]] >> 16);
                break;
            case Kind::none:
            case Kind::jpeg: break;
        }
    }
    return true;
}

// Unlike fourcc_text, a byte outside printable ASCII shows as '?'.
std::string fourcc_name(std::uint32_t fourcc) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((fourcc >> (8 * i)) & 0x7f);
        name += (c >= 32 && c < 127) ? c : '?';
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace host
