// The video file cameras on videos the tests write themselves: whose
// picture is shown when, what happens at the end, turned pictures, and
// files that are not videos, are cut short or damaged.

#include "platform/host/camera.h"
#include "platform/host/video_decoder.h"
#include "support/frames.h"
#include "support/numbered_pictures.h"
#include "support/video_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::HasEncoder;
using testing_support::NumberedPicture;
using testing_support::NumberShown;
using testing_support::RotationMark;
using testing_support::VideoSpec;
using testing_support::WriteVideo;

// Each test gets its own folder under the system's temporary directory. The constructor creates
// it, and the destructor removes it with everything in it, so written videos never outlive the
// test.
class VideoFiles : public ::testing::Test {
protected:
    // A random number in the folder's name keeps tests that run at the same time out of one
    // another's files.
    VideoFiles() : folder_(fs::temp_directory_path() / ("fulgrenix-video-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(folder_);
    }
    ~VideoFiles() override { fs::remove_all(folder_); }

    // A video of numbered pictures, 0 first, unless `picture` says otherwise.
    std::string Write(const std::string& name, const VideoSpec& spec,
                      std::function<host::Frame(int)> picture = nullptr) {
        // Without a `picture` function, picture i shows the number i at the spec's size, which the
        // tests read back with NumberShown.
        const std::string path = (folder_ / name).string();
        if (!picture) picture = [&](int i) { return NumberedPicture(spec.width, spec.height, i); };
        WriteVideo(path, spec, picture);
        return path;
    }
    // Writes the bytes as they are, for files that are not written as videos or that were altered
    // after writing.
    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path folder_;
};

// Encoders and containers of the kinds cameras and phones write.
struct Format {
    // The name names each test instance and is what PrintTo prints; the extension ends the written
    // file's name.
    const char* name;
    const char* encoder;
    const char* extension;
    friend void PrintTo(const Format& p, std::ostream* os) { *os << p.name; }
};
// Each format is tested on its own, and SetUp skips any format whose encoder this build lacks, so
// it is not counted as failing.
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
    // Encoders whose names start with 'lib', here libx264 and libvpx-vp9, get quantiser 0 and the
    // others get 2. An rfind from position 0 can only match at the start, which makes it a prefix
    // test.
    spec.quantiser = std::string(format.encoder).rfind("lib", 0) == 0 ? 0 : 2;
    if (spec.encoder == "libx264") spec.options = {{"preset", "veryfast"}, {"crf", "18"}};
    if (spec.encoder == "libvpx-vp9") spec.options = {{"deadline", "realtime"}, {"crf", "20"}, {"b", "0"}};
    return spec;
}

class EveryFormat : public VideoFiles, public ::testing::WithParamInterface<Format> {
protected:
    // Skipping in SetUp stops the test before its body runs, so no file is written for a missing
    // encoder.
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

    // Progress may be absent. When it is present it must never fall, and it must stay within 0.1
    // of the share delivered: 0.5 after picture 14 of 30.
    double last_progress = 0;
    for (int i = 0; i < count; ++i) {
        host::Frame frame;
        // The clock does not matter: it stands still, then leaps.
        ASSERT_TRUE(camera->grab(i < 10 ? 0 : 1000000 * i, frame)) << "picture " << i;
        ASSERT_EQ(NumberShown(frame), i);
        // finished turns true as soon as the last picture is delivered, before any grab fails, and
        // not earlier.
        EXPECT_EQ(camera->finished(), i == count - 1) << "after picture " << i;
        const std::optional<double> progress = camera->progress();
        if (progress) {
            EXPECT_GE(*progress, last_progress) << "after picture " << i;
            EXPECT_NEAR(*progress, (i + 1.0) / count, 0.1) << "after picture " << i;
            last_progress = *progress;
        }
    }
    // Progress reads exactly 1.0 once every picture has been delivered.
    EXPECT_EQ(camera->progress(), 1.0);
    host::Frame kept = testing_support::Pattern(3, 2, 0);
    // The frame is filled with a 3x2 pattern, so the test can check that each of three grabs past
    // the end returns false without writing into it.
    for (int extra = 0; extra < 3; ++extra) EXPECT_FALSE(camera->grab(0, kept));
    EXPECT_EQ(kept.width, 3) << "a grab that delivers nothing leaves the frame alone";
    EXPECT_TRUE(camera->finished());
}

TEST_P(EveryFormat, PlayingShowsThePictureDueAndHoldsTheLast) {
    constexpr int count = 10;
    auto camera =
        host::open_camera("video:" + Write(std::string("play.") + GetParam().extension, SpecFor(GetParam(), count)));
    ASSERT_NE(camera, nullptr);
    // Grab times are offset by an arbitrary start, so picture times count from the first grab and
    // not from zero on the clock. For example, 12345 + 359 shows picture 8, since 8 * 40 = 320 is
    // at most 359 and 360 is not yet reached.
    const std::int64_t start = 12345;
    // 25 pictures a second: picture n is due from 40 n ms on.
    const std::pair<std::int64_t, int> grabs[] = {{0, 0},   {39, 0},  {40, 1},  {41, 1},
                                                  {200, 5}, {359, 8}, {360, 9}, {100000, 9}};
    for (const auto& [after, expected] : grabs) {
        host::Frame frame;
        ASSERT_TRUE(camera->grab(start + after, frame));
        EXPECT_EQ(NumberShown(frame), expected) << after << " ms after the first grab";
    }
    EXPECT_FALSE(camera->finished()) << "a played video holds its last picture for ever";
}

// The fuzz target reads its videos from memory: the same pictures at the
// same times as from the file, and no picture larger than it allows.
TEST_P(EveryFormat, FromMemoryDecodesWhatTheFileHolds) {
    constexpr int count = 8;
    const std::string path = Write(std::string("memory.") + GetParam().extension, SpecFor(GetParam(), count));
    std::ifstream in(path, std::ios::binary);
    // The whole file is read as bytes, so the memory decoder sees exactly what the file decoder
    // reads.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    host::VideoDecoder from_file(path);
    // The third argument is the largest picture side the decoder allows; max_frame_side must admit
    // these pictures.
    host::VideoDecoder from_memory(bytes.data(), bytes.size(), host::max_frame_side);
    for (int i = 0; i < count; ++i) {
        host::Frame a, b;
        from_file.convert(a);
        from_memory.convert(b);
        // Both decoders sit on their first picture once constructed, which is why convert comes
        // before the first advance.
        ASSERT_EQ(NumberShown(b), i);
        EXPECT_EQ(a.bgr, b.bgr) << "picture " << i;
        EXPECT_EQ(from_file.time_us(), from_memory.time_us()) << "picture " << i;
        // next_time_us holds a value only while a further picture follows, so it is empty on the
        // eighth and last picture.
        EXPECT_EQ(from_memory.next_time_us().has_value(), i + 1 < count);
        from_file.advance();
        from_memory.advance();
    }
    // 32 is below the 64-pixel width of the written pictures, so the constructor throws
    // CameraError instead of decoding.
    EXPECT_THROW(host::VideoDecoder(bytes.data(), bytes.size(), 32), host::CameraError) << "wider than allowed";
}

// The scanner keeps lightning pictures to be converted on another thread
// while it decodes on: each held picture stays what it was when current,
// after the decoder has moved on and after it is gone.
TEST_P(EveryFormat, AHeldPictureConvertsAsItDidWhenCurrent) {
    constexpr int count = 12;
    const std::string path = Write(std::string("held.") + GetParam().extension, SpecFor(GetParam(), count));
    std::vector<host::Frame> current;
    std::vector<host::HeldPicture> held;
    {
        // The decoder lives only in this block, so the held pictures below are converted after it
        // is destroyed.
        host::VideoDecoder video(path);
        for (;;) {
            current.emplace_back();
            video.convert(current.back());
            held.push_back(video.hold());
            // Breaking before advance when no picture follows holds each of the 12 pictures
            // exactly once.
            if (!video.next_time_us()) break;
            video.advance();
        }
    }
    ASSERT_EQ(held.size(), static_cast<std::size_t>(count));
    // Converted from last to first, into one buffer, as the photos' thread does.
    host::Frame converted;
    for (int i = count - 1; i >= 0; --i) {
        ASSERT_FALSE(held[static_cast<std::size_t>(i)].empty());
        // All pictures are converted into one reused buffer, which shows that the result does not
        // depend on what the buffer held before.
        held[static_cast<std::size_t>(i)].convert(converted);
        ASSERT_EQ(NumberShown(converted), i);
        EXPECT_EQ(converted.width, current[static_cast<std::size_t>(i)].width);
        EXPECT_EQ(converted.bgr, current[static_cast<std::size_t>(i)].bgr) << "picture " << i;
    }
    // A HeldPicture moved into another still holds its picture, while a default-constructed one is
    // empty.
    host::HeldPicture moved = std::move(held.front());
    EXPECT_FALSE(moved.empty());
    EXPECT_TRUE(host::HeldPicture().empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(formats), FormatName);

// Phones film at a varying rate; each picture comes at its own time.
TEST_F(VideoFiles, PlayingFollowsEachPicturesOwnTime) {
    VideoSpec spec;
    // The gaps between the seven pictures are 10, 190, 30, 470, 10 and 10 ms.
    spec.times_ms = {0, 10, 200, 230, 700, 710, 720};
    spec.frame_count = static_cast<int>(spec.times_ms.size());
    for (const char* name : {"varying.mkv", "varying.mp4"}) {
        SCOPED_TRACE(name);
        auto camera = host::open_camera("video:" + Write(name, spec));
        // At 250 ms both picture 2 (due at 200) and picture 3 (due at 230) are due, so only the
        // later one is shown. At 715 ms picture 5, due at 710, is the latest due.
        const std::pair<std::int64_t, int> grabs[] = {
            {0, 0}, {9, 0}, {10, 1}, {250, 3} /* 2 is skipped */, {699, 3}, {700, 4}, {715, 5}, {720, 6}, {5000, 6}};
        for (const auto& [after, expected] : grabs) {
            host::Frame frame;
            // The first grab, at 3000, is time zero for the video.
            ASSERT_TRUE(camera->grab(3000 + after, frame));
            EXPECT_EQ(NumberShown(frame), expected) << after << " ms after the first grab";
        }
    }
}

// What colour a pixel is, of the four corners' colours.
char ColourAt(const host::Frame& f, int x, int y) {
    // Pixels are three bytes each, in blue, green, red order, row after row, so pixel (x, y)
    // starts at (y * width + x) * 3.
    const std::uint8_t* p = f.bgr.data() + (static_cast<std::size_t>(y) * f.width + x) * 3;
    // A channel counts as on above 128, which leaves room for coding loss.
    const bool b = p[0] > 128, g = p[1] > 128, r = p[2] > 128;
    // Only white, red, green and blue get a letter; any other mix of channels, such as yellow,
    // gives '?'.
    return r && g && b ? 'W' : r && !g && !b ? 'R' : g && !r && !b ? 'G' : b && !r && !g ? 'B' : '?';
}

// The corners' colours, reading order: top left, top right, bottom left,
// bottom right.
std::string Corners(const host::Frame& f) {
    // Sampling at the quarter points lands in the middle of each quadrant, away from the blurred
    // edges between colours. For 64 x 48 these points are (16, 12), (48, 12), (16, 36) and (48,
    // 36).
    return {ColourAt(f, f.width / 4, f.height / 4), ColourAt(f, f.width * 3 / 4, f.height / 4),
            ColourAt(f, f.width / 4, f.height * 3 / 4), ColourAt(f, f.width * 3 / 4, f.height * 3 / 4)};
}

struct Rotation {
    const char* name;
    const char* file;
    RotationMark mark;
    // Degrees clockwise, passed to the writer along with `mark`; -90 and 270 expect the same
    // corners.
    int clockwise;
    const char* upright;  // the corners as they must be delivered
    friend void PrintTo(const Rotation& p, std::ostream* os) { *os << p.name; }
};

class RotatedVideo : public VideoFiles, public ::testing::WithParamInterface<Rotation> {};

// Stored picture: red, green over blue, white; 64 x 48.
TEST_P(RotatedVideo, IsDeliveredUpright) {
    const Rotation& r = GetParam();
    VideoSpec spec;
    spec.frame_count = 3;
    spec.rotate_clockwise = r.clockwise;
    spec.rotation_mark = r.mark;
    const std::string path = Write(r.file, spec, [&](int) {
        host::Frame f{spec.width, spec.height, {}};
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const bool right = x >= f.width / 2, low = y >= f.height / 2;
                // Blue is on in the lower half, green in the right half, and red where both or
                // neither hold. This gives red top left, green top right, blue bottom left and
                // white bottom right.
                const std::uint8_t b = low ? 255 : 0, g = right ? 255 : 0, red = right == low ? 255 : 0;
                f.bgr.insert(f.bgr.end(), {b, g, red});
            }
        return f;
    });
    // A quarter turn either way swaps width and height. In C++, -90 % 180 is -90, so -90 counts as
    // sideways too.
    const bool sideways = r.clockwise % 180 != 0;
    // Both the playing camera and the frame-by-frame camera must turn the picture.
    for (const char* kind : {"video:", "frames:"}) {
        SCOPED_TRACE(kind);
        auto camera = host::open_camera(kind + path);
        host::Frame frame;
        ASSERT_TRUE(camera->grab(0, frame));
        EXPECT_EQ(frame.width, sideways ? 48 : 64);
        EXPECT_EQ(frame.height, sideways ? 64 : 48);
        EXPECT_EQ(Corners(frame), r.upright);
    }
    host::VideoDecoder video(path);
    // The held picture is converted after the decoder has moved on, and it must still come out
    // turned.
    host::HeldPicture held = video.hold();
    video.advance();
    host::Frame frame;
    held.convert(frame);
    EXPECT_EQ(frame.width, sideways ? 48 : 64) << "held";
    EXPECT_EQ(Corners(frame), r.upright) << "held";
}

std::string RotationName(const ::testing::TestParamInfo<Rotation>& info) { return info.param.name; }

// Each upright string is the stored RGBW turned: a quarter turn clockwise gives BRWG, a half turn
// WBGR and three quarters GWRB.
INSTANTIATE_TEST_SUITE_P(
    Marks, RotatedVideo,
    ::testing::Values(Rotation{"NoneInMp4", "none.mp4", RotationMark::DisplayMatrix, 0, "RGBW"},
                      Rotation{"Matrix90InMp4", "m90.mp4", RotationMark::DisplayMatrix, 90, "BRWG"},
                      Rotation{"Matrix180InMov", "m180.mov", RotationMark::DisplayMatrix, 180, "WBGR"},
                      Rotation{"Matrix270InMp4", "m270.mp4", RotationMark::DisplayMatrix, 270, "GWRB"},
                      Rotation{"Tag90InMkv", "t90.mkv", RotationMark::RotateTag, 90, "BRWG"},
                      Rotation{"TagMinus90InMkv", "t-90.mkv", RotationMark::RotateTag, -90, "GWRB"}),
    RotationName);

std::string Wav(int samples) {
    // Writes v as `bytes` little-endian bytes, lowest first.
    const auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
        return s;
    };
    const std::uint32_t data = static_cast<std::uint32_t>(samples) * 2;
    // Builds a 44-byte RIFF header for mono 16-bit PCM at 8000 samples a second (16000 bytes a
    // second, 2 per sample), followed by `data` bytes of silence. The RIFF size 36 + data counts
    // everything after its own first 8 bytes.
    return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) +
           le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string RandomBytes(std::size_t count, unsigned seed) {
    // A seeded generator gives the same bytes on every run.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST_F(VideoFiles, WhatIsNoVideoIsRefusedAtConnectionSayingWhy) {
    VideoSpec spec;
    // An MP4 whose pictures are all zeros: a sound index, nothing that decodes.
    std::string zeroed = Contents(Write("zeroed.mp4", spec));
    // find returns the position of each box's four-letter type, and the box's 4-byte size sits
    // just before it.
    const auto mdat = zeroed.find("mdat"), moov = zeroed.find("moov");
    ASSERT_NE(mdat, std::string::npos);
    ASSERT_TRUE(moov != std::string::npos && moov > mdat) << "the index comes after the pictures";
    // Zeroes everything from just after the mdat type to just before moov's size field, so the
    // picture data is gone but the index stays readable.
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(mdat + 4),
              zeroed.begin() + static_cast<std::ptrdiff_t>(moov - 4), '\0');
    // The same spec then writes a stream with no pictures at all.
    spec.frame_count = 0;

    const std::pair<std::string, std::string> files[] = {
        {"missing", (folder_ / "missing.mp4").string()},
        {"a folder", folder_.string()},
        {"empty", WriteBytes("empty.mp4", "")},
        {"text", WriteBytes("notes.mp4", std::string(100, 'x') + "\nhello\n")},
        {"noise", WriteBytes("noise.mkv", RandomBytes(65536, 1))},
        {"sound only", WriteBytes("sound.wav", Wav(8000))},
        {"no pictures", Write("empty-stream.mkv", spec)},
        {"pictures zeroed", WriteBytes("zeroed.mp4", zeroed)},
    };
    for (const auto& [what, path] : files)
        for (const char* kind : {"video:", "frames:"}) {
            const std::string setting = kind + path;
            try {
                host::open_camera(setting);
                ADD_FAILURE() << what << " opened as " << kind;
            } catch (const host::CameraError& e) {
                // The message must name the whole setting in quotes, followed by a colon and a
                // space.
                EXPECT_NE(std::string(e.what()).find("'" + setting + "': "), std::string::npos) << e.what();
                // The quotes, colon and space add 4 characters, so a message more than 12
                // characters longer than the setting must carry a reason.
                EXPECT_GT(std::string(e.what()).size(), setting.size() + 12) << what << ": the reason is missing";
            }
        }
}

// A container to cut short, with the encoder its pictures are written with and the file name.
struct Cut {
    const char* name;
    const char* encoder;
    const char* file;
    friend void PrintTo(const Cut& p, std::ostream* os) { *os << p.name; }
};

class CutVideo : public VideoFiles, public ::testing::WithParamInterface<Cut> {
protected:
    void SetUp() override {
        if (!HasEncoder(GetParam().encoder))
            GTEST_SKIP() << "this libavcodec has no " << GetParam().encoder << " encoder";
    }
};

// A phone that died mid-film, a copy that stopped half-way.
TEST_P(CutVideo, DeliversWhatItHoldsThenEnds) {
    constexpr int count = 40;
    VideoSpec spec;
    spec.encoder = GetParam().encoder;
    spec.frame_count = count;
    const std::string path = Write(GetParam().file, spec);
    // Cutting the file to half its size leaves roughly half of the 40 pictures, which the bounds
    // of 10 and 30 below allow for.
    fs::resize_file(path, fs::file_size(path) / 2);

    auto scan = host::open_camera("frames:" + path);
    std::vector<host::Frame> delivered;
    // At most count + 1 grabs are made, so a scan that never ends fails the size check instead of
    // looping for ever.
    for (host::Frame frame; delivered.size() <= count && scan->grab(0, frame);) delivered.push_back(frame);
    EXPECT_TRUE(scan->finished());
    ASSERT_GE(delivered.size(), 10u);
    ASSERT_LE(delivered.size(), 30u);
    // Pictures come in order. Those before the cut are whole and none is
    // missing, except near the cut, where a picture coded after a later one
    // may have been lost with its packet, and the last may be torn.
    std::vector<int> numbers;
    for (const host::Frame& f : delivered) numbers.push_back(NumberShown(f));
    // A last picture whose number cannot be read, because the cut tore it, is left out of the
    // order checks.
    if (numbers.back() == -1) numbers.pop_back();
    // adjacent_find with greater_equal finds the first pair that does not strictly rise. Finding
    // none means the numbers strictly increase, so no picture repeats.
    EXPECT_TRUE(std::adjacent_find(numbers.begin(), numbers.end(), std::greater_equal<>()) == numbers.end());
    // All but the last four pictures must show their own index, 0, 1, 2 and so on, with no gap.
    for (std::size_t i = 0; i + 4 < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i));

    auto play = host::open_camera("video:" + path);
    host::Frame frame;
    ASSERT_TRUE(play->grab(0, frame));
    EXPECT_EQ(NumberShown(frame), 0);
    // At 100 and 200 seconds, far past all 40 pictures, playback must hold the last picture the
    // scan delivered.
    for (std::int64_t t : {100000, 200000}) {
        ASSERT_TRUE(play->grab(t, frame));
        EXPECT_EQ(frame.bgr, delivered.back().bgr) << "the last picture there is stays up";
    }
}

std::string CutName(const ::testing::TestParamInfo<Cut>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Containers, CutVideo,
                         ::testing::Values(Cut{"MjpegInAvi", "mjpeg", "cut.avi"}, Cut{"Mpeg4InMkv", "mpeg4", "cut.mkv"},
                                           Cut{"Mpeg2InMpegTs", "mpeg2video", "cut.ts"},
                                           Cut{"H264InMpegTs", "libx264", "cut.ts"}),
                         CutName);

// An MP4 keeps its index at the end: cut, it cannot be read at all.
TEST_F(VideoFiles, AnMp4CutBeforeItsIndexIsRefused) {
    VideoSpec spec;
    spec.frame_count = 40;
    const std::string path = Write("cut.mp4", spec);
    // Halving the file loses the index, which is written after the pictures.
    fs::resize_file(path, fs::file_size(path) / 2);
    try {
        host::open_camera("frames:" + path);
        ADD_FAILURE() << "a cut MP4 opened";
    } catch (const host::CameraError& e) {
        EXPECT_NE(std::string(e.what()).find("MP4 or MOV video without its index"), std::string::npos) << e.what();
    }
}

// A colon belongs to the name: cameras write the time into it, and words
// before a colon are no protocol to a file's camera.
TEST_F(VideoFiles, ANameWithAColonIsAFile) {
    VideoSpec spec;
    spec.frame_count = 3;
    Write("y.avi", spec);
    const struct {
        const char* name;
        int frames;
    } cases[] = {{"22:10:00.avi", 4}, {"concat:x.avi", 5}, {"file:y.avi", 6}};
    const fs::path was = fs::current_path();
    // Changing into the folder lets the cases open their names as relative paths, colon and all.
    fs::current_path(folder_);
    struct Back {
        fs::path to;
        // Restoring the working directory in a destructor undoes the change even when an assertion
        // returns early.
        ~Back() { fs::current_path(to); }
    } back{was};
    for (const auto& c : cases) {
        spec.frame_count = c.frames;
        Write(c.name, spec);
        host::VideoDecoder video(c.name);
        // The decoder opens on the first picture, so counting starts at 1 and each advance adds
        // one.
        int frames = 1;
        while (video.next_time_us()) {
            video.advance();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        for (const char* kind : {"video:", "frames:"})
            EXPECT_NO_THROW(host::open_camera(std::string(kind) + c.name)) << kind << c.name;
    }
}

// A ProRes picture whose colour matrix byte names no matrix at all is
// converted as one that names none.
TEST_F(VideoFiles, AColourMatrixOutOfRangeIsTakenAsUnsaid) {
    const std::string damaged =
        Contents(std::string(FULGRENIX_SOURCE_DIR) + "/tests/fuzz/regressions/video/prores-colour-matrix-80.mov");
    std::string sound = damaged;
    int patched = 0;
    // Searching again from 4 past each hit finds every 'icpf' marker in the file.
    for (auto at = sound.find("icpf"); at != std::string::npos; at = sound.find("icpf", at + 4)) {
        // The byte 20 past each marker holds 80 in the stored file. Exactly two of them are set to
        // 2, and the two decoders' pictures must then match.
        ASSERT_EQ(sound[at + 20], 80);
        sound[at + 20] = 2;  // unspecified
        ++patched;
    }
    ASSERT_EQ(patched, 2);
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); };
    host::VideoDecoder a(bytes(damaged), damaged.size(), host::max_frame_side);
    host::VideoDecoder b(bytes(sound), sound.size(), host::max_frame_side);
    // Advances only once, between the first and second picture, since only two are compared.
    for (int i = 0; i < 2; ++i) {
        host::Frame fa, fb;
        a.convert(fa);
        b.convert(fb);
        ASSERT_EQ(fa.width, 64);
        EXPECT_EQ(fa.bgr, fb.bgr) << "picture " << i;
        if (i == 0) {
            ASSERT_TRUE(a.next_time_us() && b.next_time_us());
            a.advance();
            b.advance();
        }
    }
}

// Noise over a stretch in the middle. Where the container can find its
// footing again (AVI by its index, MPEG-TS by its sync bytes) the scan goes
// on past it to the end; a Matroska cluster cannot, and its scan ends there.
TEST_F(VideoFiles, ADamagedStretchEndsTheScanOrIsPassedOver) {
    constexpr int count = 60;
    struct Damaged {
        const char* encoder;
        const char* file;
        bool passed_over;
    };
    for (const auto& [encoder, file, passed_over] :
         {Damaged{"mjpeg", "damaged.avi", true}, Damaged{"mpeg2video", "damaged.ts", true},
          Damaged{"mpeg4", "damaged.mkv", false}}) {
        SCOPED_TRACE(file);
        VideoSpec spec;
        spec.encoder = encoder;
        spec.frame_count = count;
        std::string bytes = Contents(Write(file, spec));
        // Noise a tenth of the file long is written over it starting two fifths in: a 100000-byte
        // file loses bytes 40000 to 49999.
        const std::string noise = RandomBytes(bytes.size() / 10, 7);
        bytes.replace(bytes.size() * 2 / 5, noise.size(), noise);
        auto scan = host::open_camera("frames:" + WriteBytes(file, bytes));

        std::vector<int> numbers;
        int grabs = 0;
        // At most 2 * count + 1 grabs are made, so a scan that never finishes still stops the
        // loop.
        for (host::Frame frame; grabs <= 2 * count && scan->grab(0, frame); ++grabs) {
            ASSERT_EQ(frame.width, spec.width);
            ASSERT_EQ(frame.height, spec.height);
            // Pictures whose number cannot be read are left out of the numbers, but their size
            // must still be right.
            if (const int n = NumberShown(frame); n >= 0) numbers.push_back(n);
        }
        EXPECT_TRUE(scan->finished());
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.front(), 0);
        // A picture the codec patched from its predecessor may show it again.
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "pictures come in order";
        if (passed_over) {
            EXPECT_EQ(numbers.back(), count - 1) << "the scan reaches the end";
        }
        // At least 15 readable pictures of the 60 must come through in each of the three
        // containers.
        EXPECT_GE(numbers.size(), 15u);
    }
}

}  // namespace
