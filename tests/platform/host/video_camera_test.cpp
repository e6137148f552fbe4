// The video file cameras on videos the tests write themselves: whose
// picture is shown when, what happens at the end, turned pictures, and
// files that are not videos, are cut short or damaged.

#include "platform/host/camera.h"
#include "support/frames.h"
#include "support/video_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::HasEncoder;
using testing_support::RotationMark;
using testing_support::VideoSpec;
using testing_support::WriteVideo;

// Pictures that say which they are: eight upright bars, black or white, give
// the number in binary across the top half and its complement across the
// bottom half, so a damaged picture reads as none.
constexpr int bar_width = 8;

host::Frame NumberedPicture(int width, int height, int number) {
    host::Frame f{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int bar = std::min(x / bar_width, 7);
            const bool set = (number >> (7 - bar) & 1) != (y >= height / 2);
            std::fill_n(f.bgr.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 3, 3, set ? 255 : 0);
        }
    return f;
}

int NumberOf(const host::Frame& f) {
    if (f.width < 8 * bar_width || f.height < 4 || f.bgr.size() != static_cast<std::size_t>(f.width) * f.height * 3)
        return -1;
    const auto bit = [&](int bar, int y) {
        const std::uint8_t green =
            f.bgr[(static_cast<std::size_t>(y) * f.width + bar * bar_width + bar_width / 2) * 3 + 1];
        return green > 192 ? 1 : green < 64 ? 0 : -1;
    };
    int number = 0;
    for (int bar = 0; bar < 8; ++bar) {
        const int top = bit(bar, f.height / 4), bottom = bit(bar, f.height * 3 / 4);
        if (top < 0 || bottom < 0 || top == bottom) return -1;
        number = number << 1 | top;
    }
    return number;
}

class VideoFiles : public ::testing::Test {
protected:
    VideoFiles() : folder_(fs::temp_directory_path() / ("fulgrenix-video-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(folder_);
    }
    ~VideoFiles() override { fs::remove_all(folder_); }

    // A video of numbered pictures, 0 first.
    std::string Write(const std::string& name, const VideoSpec& spec) {
        const std::string path = (folder_ / name).string();
        WriteVideo(path, spec, [&](int i) { return NumberedPicture(spec.width, spec.height, i); });
        return path;
    }
    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path folder_;
};

// Encoders and containers of the kinds cameras and phones write.
struct Format {
    const char* name;
    const char* encoder;
    const char* extension;
};
constexpr Format formats[] = {
    {"MjpegInAvi", "mjpeg", "avi"},  {"Mpeg4InMp4", "mpeg4", "mp4"},        {"H264InMp4", "libx264", "mp4"},
    {"H264InMov", "libx264", "mov"}, {"Mpeg2InMpegTs", "mpeg2video", "ts"}, {"Vp9InWebm", "libvpx-vp9", "webm"},
    {"Mpeg4InMkv", "mpeg4", "mkv"},
};

std::string FormatName(const ::testing::TestParamInfo<Format>& info) { return info.param.name; }

VideoSpec SpecFor(const Format& format, int frame_count) {
    VideoSpec spec;
    spec.encoder = format.encoder;
    spec.frame_count = frame_count;
    spec.quantiser = std::string(format.encoder).rfind("lib", 0) == 0 ? 0 : 2;
    if (spec.encoder == "libx264") spec.options = {{"preset", "veryfast"}, {"crf", "18"}};
    if (spec.encoder == "libvpx-vp9") spec.options = {{"deadline", "realtime"}, {"crf", "20"}, {"b", "0"}};
    return spec;
}

class EveryFormat : public VideoFiles, public ::testing::WithParamInterface<Format> {
protected:
    void SetUp() override {
        if (!HasEncoder(GetParam().encoder))
            GTEST_SKIP() << "this libavcodec has no " << GetParam().encoder << " encoder";
    }
};

TEST_P(EveryFormat, FrameByFrameDeliversEveryPictureOnceInOrderThenEnds) {
    constexpr int count = 30;
    auto camera =
        host::open_camera("frames:" + Write(std::string("scan.") + GetParam().extension, SpecFor(GetParam(), count)));
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->finished());
    EXPECT_EQ(camera->progress(), 0.0);

    double last_progress = 0;
    for (int i = 0; i < count; ++i) {
        host::Frame frame;
        // The clock does not matter: it stands still, then leaps.
        ASSERT_TRUE(camera->grab(i < 10 ? 0 : 1000000 * i, frame)) << "picture " << i;
        ASSERT_EQ(NumberOf(frame), i);
        EXPECT_EQ(camera->finished(), i == count - 1) << "after picture " << i;
        const std::optional<double> progress = camera->progress();
        if (progress) {
            EXPECT_GE(*progress, last_progress) << "after picture " << i;
            EXPECT_NEAR(*progress, (i + 1.0) / count, 0.1) << "after picture " << i;
            last_progress = *progress;
        }
    }
    EXPECT_EQ(camera->progress(), 1.0);
    host::Frame kept = testing_support::Pattern(3, 2, 0);
    for (int extra = 0; extra < 3; ++extra) EXPECT_FALSE(camera->grab(0, kept));
    EXPECT_EQ(kept.width, 3) << "a grab that delivers nothing leaves the frame alone";
    EXPECT_TRUE(camera->finished());
}

TEST_P(EveryFormat, PlayingShowsThePictureDueAndHoldsTheLast) {
    constexpr int count = 10;
    auto camera =
        host::open_camera("video:" + Write(std::string("play.") + GetParam().extension, SpecFor(GetParam(), count)));
    ASSERT_NE(camera, nullptr);
    const std::int64_t start = 12345;
    // 25 pictures a second: picture n is due from 40 n ms on.
    const std::pair<std::int64_t, int> grabs[] = {{0, 0},   {39, 0},  {40, 1},  {41, 1},
                                                  {200, 5}, {359, 8}, {360, 9}, {100000, 9}};
    for (const auto& [after, expected] : grabs) {
        host::Frame frame;
        ASSERT_TRUE(camera->grab(start + after, frame));
        EXPECT_EQ(NumberOf(frame), expected) << after << " ms after the first grab";
    }
    EXPECT_FALSE(camera->finished()) << "a played video holds its last picture for ever";
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(formats), FormatName);

}  // namespace
