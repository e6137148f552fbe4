/*
 * Plays a YUV4MPEG2 file as a Camera. At open, the header line is parsed into size, frame rate and
 * chroma layout, and the pixel offset of every frame is recorded with one pass of seeks. grab
 * chooses a frame by the time since the first grab, reads it from disk only when the choice
 * changes, and converts it to BGR on every call. A malformed file stops the open through fail; a
 * read error during playback makes grab return false.
 */
#include "platform/host/y4m_camera.h"
#include "platform/host/file_handle.h"
#include "platform/host/terminal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace {

// Header lines are short; a file without a line end soon is not Y4M.
constexpr std::size_t longest_line = 4096;

// Reads up to and without the next '\n'. False at the end of the file or
// when no line end comes within `longest_line` bytes.
bool read_line(std::FILE* f, std::string& line) {
    line.clear();
    // The length is checked before each byte is stored, so a line of exactly longest_line bytes
    // followed by '\n' still succeeds. The caller can tell a too-long line from the end of the
    // file by line.size() == longest_line.
    for (int c = std::getc(f); c != EOF; c = std::getc(f)) {
        if (c == '\n') return true;
        if (line.size() == longest_line) return false;
        line.push_back(static_cast<char>(c));
    }
    return false;
}

template <typename Int>
bool parse_number(std::string_view text, Int& value) {
    // Requiring a leading digit rejects empty text and signs that from_chars would take for a
    // signed type. The end check rejects trailing text such as "12x".
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// The defaults stand for fields the header omits: 25:1 and 4:2:0. A side of -1 means "not given".
struct Header {
    long long width = -1;
    long long height = -1;
    std::uint32_t rate_num = 25;
    std::uint32_t rate_den = 1;
    // Luma pixels per chroma sample across and down; 0 for grey only.
    int chroma_step_x = 2;
    int chroma_step_y = 2;
};

Header parse_header(const std::string& line) {
    std::string_view rest(line);
    constexpr std::string_view magic = "YUV4MPEG2";
    // The magic word must be followed by a space or the end of the line, so "YUV4MPEG2X" is
    // rejected.
    if (rest.substr(0, magic.size()) != magic || (rest.size() > magic.size() && rest[magic.size()] != ' '))
        fail("the file is not a YUV4MPEG2 video");
    rest.remove_prefix(magic.size());

    Header h;
    while (!rest.empty()) {
        const auto space = rest.find(' ');
        const std::string_view field = rest.substr(0, space);
        // Fields are split on single spaces; doubled spaces give empty fields, which are skipped.
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (field.empty()) continue;
        const char tag = field[0];
        const std::string_view value = field.substr(1);
        if (tag == 'W' || tag == 'H') {
            // A repeated W or H replaces the earlier value.
            long long& side = tag == 'W' ? h.width : h.height;
            // Digits beyond nine are absurd anyway; stop before they overflow.
            if (value.size() > 9 || !parse_number(value, side)) fail("the Y4M header has a bad " + printable(field));
        } else if (tag == 'F') {
            const auto colon = value.find(':');
            if (colon == std::string_view::npos || !parse_number(value.substr(0, colon), h.rate_num) ||
                !parse_number(value.substr(colon + 1), h.rate_den))
                fail("the Y4M header has a bad frame rate " + printable(field));
            // F0:0 is read as the default 25:1. Otherwise each part must be nonzero and fit a
            // signed 32-bit integer, so frame_at never divides by zero.
            if (h.rate_num == 0 && h.rate_den == 0) {
                h.rate_num = 25;  // "unknown"
                h.rate_den = 1;
            } else if (h.rate_num == 0 || h.rate_den == 0 ||
                       h.rate_num > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
                       h.rate_den > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
                fail("the Y4M header has a bad frame rate " + printable(field));
            }
        } else if (tag == 'C') {
            if (value == "420" || value == "420jpeg" || value == "420paldv" || value == "420mpeg2") {
                // All four 4:2:0 sitings share one layout here; siting does not change how samples
                // are indexed.
                h.chroma_step_x = h.chroma_step_y = 2;
            } else if (value == "422") {
                h.chroma_step_x = 2;
                h.chroma_step_y = 1;
            } else if (value == "444") {
                h.chroma_step_x = h.chroma_step_y = 1;
            } else if (value == "mono") {
                h.chroma_step_x = h.chroma_step_y = 0;
            } else {
                fail("the Y4M chroma format " + printable(value) +
                     " is not supported (8-bit 4:2:0, 4:2:2, 4:4:4 and mono are)");
            }
        }
        // Interlacing, aspect ratio and extensions do not change the pixels.
    }
    if (h.width < 0) fail("the Y4M header has no width (W)");
    if (h.height < 0) fail("the Y4M header has no height (H)");
    // Nine digits at most keep the sides well inside long long before this range check.
    if (h.width < 1 || h.height < 1 || h.width > max_frame_side || h.height > max_frame_side)
        fail("the Y4M frame size " + std::to_string(h.width) + "x" + std::to_string(h.height) +
             " is not between 1x1 and " + std::to_string(max_frame_side) + "x" + std::to_string(max_frame_side));
    return h;
}

inline std::uint8_t clamp8(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

class Y4mCamera final : public Camera {
public:
    Y4mCamera(const std::string& path, File file) : path_(path), file_(std::move(file)) {
        // Small reads while indexing; picture reads are large and bypass it.
        std::setvbuf(file_.get(), nullptr, _IOFBF, 512);
        std::string line;
        // When read_line fails, a stream error, then a line that is too long or lacks the magic
        // word, and then a line cut short by the end of the file each get their own message.
        if (!read_line(file_.get(), line)) {
            if (std::ferror(file_.get())) fail("cannot read the file: " + std::string(std::strerror(errno)));
            if (line.rfind("YUV4MPEG2", 0) != 0 || line.size() == longest_line)
                fail("the file is not a YUV4MPEG2 video");
            fail("the Y4M header is truncated");
        }
        const Header header = parse_header(line);
        width_ = static_cast<int>(header.width);
        height_ = static_cast<int>(header.height);
        rate_num_ = header.rate_num;
        rate_den_ = header.rate_den;
        step_x_ = header.chroma_step_x;
        step_y_ = header.chroma_step_y;
        // Chroma sides round up: a width of 5 with step 2 gives 3 samples. For 4:2:0 at 640x480, a
        // picture is 307200 + 2 * 320 * 240 = 460800 bytes.
        chroma_width_ = step_x_ == 0 ? 0 : (width_ + step_x_ - 1) / step_x_;
        chroma_height_ = step_y_ == 0 ? 0 : (height_ + step_y_ - 1) / step_y_;
        const long long luma = static_cast<long long>(width_) * height_;
        picture_bytes_ = luma + 2LL * chroma_width_ * chroma_height_;
        // After the header line the position is the first FRAME line.
        index_frames(ftello(file_.get()));
        // raw_ holds exactly one picture, which is what load reads.
        raw_.resize(static_cast<std::size_t>(picture_bytes_));
    }

    bool grab(std::int64_t now_ms, Frame& out) override {
        // The first grab sets time zero for playback.
        if (!started_) {
            started_ = true;
            first_grab_ms_ = now_ms;
        }
        const std::size_t wanted = frame_at(now_ms - first_grab_ms_);
        // The file is read only when the chosen frame changes. After a failed load have_picture_
        // stays false, so the next grab tries again.
        if (!have_picture_ || wanted != shown_) {
            // What a failed read left in the samples is no picture.
            have_picture_ = load(wanted);
            if (!have_picture_) return false;
            shown_ = wanted;
        }
        // Converted at every grab, straight into the frame: the buffer
        // handed in may hold an older picture.
        convert(out);
        return true;
    }

    std::string describe() const override {
        return "y4m " + path_ + " " + std::to_string(width_) + "x" + std::to_string(height_) + " " +
               std::to_string(offsets_.size()) + " frames";
    }

private:
    // Records where each picture starts, seeking past the pixels.
    void index_frames(long long first_frame) {
        std::FILE* f = file_.get();
        if (fseeko(f, 0, SEEK_END) != 0) fail("cannot read the file: " + std::string(std::strerror(errno)));
        const long long size = ftello(f);
        long long at = first_frame;
        std::string line;
        while (at < size) {
            const std::string frame_number = std::to_string(offsets_.size() + 1);
            if (fseeko(f, at, SEEK_SET) != 0) fail("cannot read the file: " + std::string(std::strerror(errno)));
            const bool whole = read_line(f, line);
            // FRAME must be followed by a space or the end of the line.
            if (line.rfind("FRAME", 0) != 0 || (line.size() > 5 && line[5] != ' '))
                fail("frame " + frame_number + " of the Y4M file does not start with FRAME");
            if (!whole) fail("frame " + frame_number + " of the Y4M file is truncated");
            const long long pixels = ftello(f);
            // The bytes left after the FRAME line must hold a whole picture.
            if (size - pixels < picture_bytes_) fail("frame " + frame_number + " of the Y4M file is truncated");
            offsets_.push_back(pixels);
            at = pixels + picture_bytes_;
        }
        if (offsets_.empty()) fail("the Y4M file holds no frames");
    }

    // The frame showing `elapsed_ms` after playback began: skipped frames are
    // never shown, and the last one stays up at the end.
    std::size_t frame_at(std::int64_t elapsed_ms) const {
        const std::size_t last = offsets_.size() - 1;
        if (elapsed_ms <= 0) return 0;
        // The frame index is the elapsed time times num / (den * 1000), rounded down: 1000 ms at
        // 30000:1001 gives 30000000 / 1001000 = 29.
        const std::int64_t per = static_cast<std::int64_t>(rate_den_) * 1000;
        std::int64_t frame;
        // The product fits int64 only up to max / num. Beyond that, long double is used, and the
        // result is clamped to the last frame before the cast.
        if (elapsed_ms <= std::numeric_limits<std::int64_t>::max() / rate_num_) {
            frame = elapsed_ms * rate_num_ / per;
        } else {
            const long double exact = static_cast<long double>(elapsed_ms) * rate_num_ / per;
            frame = exact >= static_cast<long double>(last) ? static_cast<std::int64_t>(last)
                                                            : static_cast<std::int64_t>(exact);
        }
        // Past the end the index stays on the last frame.
        return std::min(static_cast<std::size_t>(frame), last);
    }

    bool load(std::size_t frame) {
        std::FILE* f = file_.get();
        if (fseeko(f, offsets_[frame], SEEK_SET) != 0 || std::fread(raw_.data(), 1, raw_.size(), f) != raw_.size()) {
            // The sticky end and error flags are cleared so that later seeks and reads start
            // fresh.
            std::clearerr(f);
            return false;
        }
        return true;
    }

    // BT.601 limited range to BGR, in fixed point.
    void convert(Frame& picture) const {
        picture.shape(width_, height_);
        const std::uint8_t* luma = raw_.data();
        // The planes follow each other in the buffer: Y, then Cb, then Cr.
        const std::uint8_t* cb = luma + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        const std::uint8_t* cr = cb +
                                 static_cast<std::size_t>(chroma_width_) * static_cast<std::size_t>(chroma_height_);
        // For grey, d and e are 0 and the chroma planes are empty, so cb and cr are never read.
        const bool grey = step_x_ == 0;
        for (int y = 0; y < height_; ++y) {
            const std::size_t chroma_row =
                grey ? 0 : static_cast<std::size_t>(y / step_y_) * static_cast<std::size_t>(chroma_width_);
            std::uint8_t* out = picture.row(y);
            for (int x = 0; x < width_; ++x, out += 3) {
                const int c = 298 * (*luma++ - 16) + 128;
                const std::size_t at = grey ? 0 : chroma_row + static_cast<std::size_t>(x / step_x_);
                const int d = grey ? 0 : cb[at] - 128;
                const int e = grey ? 0 : cr[at] - 128;
                // The output bytes are blue, green, red. A negative sum shifts toward minus
                // infinity and clamp8 pins it to 0.
                out[0] = clamp8((c + 516 * d) >> 8);
                out[1] = clamp8((c - 100 * d - 208 * e) >> 8);
                out[2] = clamp8((c + 409 * e) >> 8);
            }
        }
    }

    std::string path_;
    File file_;
    int width_ = 0;
    int height_ = 0;
    int step_x_ = 2;
    int step_y_ = 2;
    int chroma_width_ = 0;
    int chroma_height_ = 0;
    std::uint32_t rate_num_ = 25;
    std::uint32_t rate_den_ = 1;
    long long picture_bytes_ = 0;
    std::vector<long long> offsets_;  // where each frame's pixels start

    bool started_ = false;
    std::int64_t first_grab_ms_ = 0;
    bool have_picture_ = false;
    std::size_t shown_ = 0;
    std::vector<std::uint8_t> raw_;  // the samples of the picture shown
};

}  // namespace

std::unique_ptr<Camera> open_y4m_camera(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"));
    // The message carries the errno set by fopen.
    if (!file) fail("cannot open the file: " + std::string(std::strerror(errno)));
    return std::make_unique<Y4mCamera>(path, std::move(file));
}

}  // namespace host
