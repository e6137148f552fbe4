/*
 * Exercises the synthetic camera opened with a "storm:WxH:seed" string. It checks that a frame
 * depends only on seed, size and time, and that seeds and times give different pictures. It checks
 * that the sky stays mostly dark with several bright flashes, that a flash frame shows a
 * near-white bolt through most rows, and that odd sizes come out with the asked dimensions. The
 * helpers grab a frame at a given millisecond and reduce it to the red channel's mean or to a
 * sampled reading.
 */
#include "platform/host/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// 1000 / 24 is about 41.7, truncated to 41; half a minute stepped from 0 is then t = 0, 41, …,
// 29971, 732 frames.
constexpr std::int64_t frame_step_ms = 41;  // 24 frames per second
constexpr std::int64_t half_minute_ms = 30000;

// EXPECT_TRUE records a failed grab but lets the test go on with whatever frame the camera left,
// so one bad grab does not stop the run.
host::Frame grab(host::Camera& camera, std::int64_t now_ms) {
    host::Frame frame;
    EXPECT_TRUE(camera.grab(now_ms, frame));
    return frame;
}

std::unique_ptr<host::Camera> storm(const std::string& args) { return host::open_camera("storm:" + args); }

// Bytes are in BGR order, so starting at index 2 and stepping by 3 visits the red byte of every
// pixel. The sum is divided by the pixel count, giving a mean between 0 and 255.
double red_mean(const host::Frame& frame) {
    double sum = 0;
    for (std::size_t i = 2; i < frame.bgr.size(); i += 3) sum += frame.bgr[i];
    return sum / (static_cast<double>(frame.width) * frame.height);
}

// What the program's detector reads: the red bytes of 2001 random pixels of
// the top-left 320x240, as a fraction of their largest possible sum.
double detector_reading(const host::Frame& frame) {
    // A fixed seed makes every frame sampled at the same 2001 positions, so readings of different
    // frames compare like for like.
    std::mt19937 pick(7);
    // Clamping to the frame size lets a frame smaller than 320x240 be sampled over its whole area.
    const int w = std::min(frame.width, 320);
    const int h = std::min(frame.height, 240);
    double sum = 0;
    for (int i = 0; i < 2001; ++i) {
        const int x = static_cast<int>(pick() % static_cast<unsigned>(w));
        const int y = static_cast<int>(pick() % static_cast<unsigned>(h));
        // The row offset uses the full frame width, not the clamped w, because the sample lies
        // inside a wider frame's rows.
        sum += frame.bgr[(static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                          static_cast<std::size_t>(x)) *
                             3 +
                         2];
    }
    // Scales to 0..1: a sample of all-255 red bytes gives 2001 * 255 / (2001 * 255) = 1.0.
    return sum / (2001.0 * 255);
}

TEST(StormCamera, IsAPureFunctionOfSeedSizeAndTime) {
    auto a = storm("160x120:7");
    auto b = storm("160x120:7");
    // b is asked out of order and twice, so no hidden state may leak in.
    const std::vector<std::int64_t> times = {0, 41, 5000, 123456, -3000, 7777777};
    std::vector<host::Frame> expected;
    for (std::int64_t t : times) expected.push_back(grab(*a, t));
    // The `i-- > 0` form counts an unsigned index down from size - 1 to 0 without wrapping, so b
    // is asked in reverse order first.
    for (std::size_t i = times.size(); i-- > 0;) EXPECT_EQ(grab(*b, times[i]).bgr, expected[i].bgr) << times[i];
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(grab(*b, times[i]).bgr, expected[i].bgr) << times[i];
}

TEST(StormCamera, SeedsDifferAndFramesChangeOverTime) {
    auto one = storm("160x120:1");
    auto two = storm("160x120:2");
    EXPECT_NE(grab(*one, 0).bgr, grab(*two, 0).bgr);
    EXPECT_NE(grab(*one, 0).bgr, grab(*one, frame_step_ms).bgr);
}

// Tallies gathered by watch over one half minute of frames.
struct HalfMinute {
    int quiet_frames = 0;       // red mean under 40/255
    int triggers = 0;           // times the detector reading rose above 60 %
    double brightest = 0;       // highest red mean of a whole frame
    double brightest_read = 0;  // highest detector reading
    std::vector<std::int64_t> trigger_times;
    int frames = 0;
};

// `above` carries whether the previous frame's reading was over 0.6, so a flash lasting several
// frames counts as one trigger. Readings 0.3, 0.7, 0.8, 0.4, 0.65 give two triggers, at the second
// and fifth frames.
HalfMinute watch(host::Camera& camera) {
    HalfMinute seen;
    bool above = false;
    for (std::int64_t t = 0; t < half_minute_ms; t += frame_step_ms) {
        const host::Frame frame = grab(camera, t);
        const double mean = red_mean(frame);
        const double reading = detector_reading(frame);
        ++seen.frames;
        if (mean < 40) ++seen.quiet_frames;
        if (reading > 0.6 && !above) {
            ++seen.triggers;
            seen.trigger_times.push_back(t);
        }
        above = reading > 0.6;
        seen.brightest = std::max(seen.brightest, mean);
        seen.brightest_read = std::max(seen.brightest_read, reading);
    }
    return seen;
}

TEST(StormCamera, QuietSkyIsDarkAndSeveralFlashesPeakBright) {
    std::vector<std::vector<std::int64_t>> schedules;
    for (const char* args : {"640x480:1", "640x480:2", "320x240:3", "400x300:4"}) {
        SCOPED_TRACE(args);
        auto camera = storm(args);
        const HalfMinute seen = watch(*camera);
        // Integer arithmetic: with 732 frames, at least 732 * 8 / 10 = 585 must be quiet.
        EXPECT_GE(seen.quiet_frames, seen.frames * 8 / 10);
        EXPECT_GE(seen.triggers, 3);
        EXPECT_GT(seen.brightest, 200.0);
        // The same threshold as `brightest`, in the detector's 0..1 units: 200 / 255 is about
        // 0.784.
        EXPECT_GT(seen.brightest_read, 200.0 / 255);
        schedules.push_back(seen.trigger_times);
    }
    // Only the first two schedules are compared.
    EXPECT_NE(schedules[0], schedules[1]) << "seeds must give different storms";
}

// The channel is drawn near-white from the top of the picture down to the
// skyline; on a partly lit sky it is the only thing that bright.
TEST(StormCamera, FlashesShowABoltFromTopToGround) {
    auto camera = storm("640x480:1");
    int partly_lit = 0;
    for (std::int64_t t = 0; t < half_minute_ms; t += frame_step_ms) {
        const host::Frame frame = grab(*camera, t);
        const double mean = red_mean(frame);
        // Frames with a red mean under 45 or over 170 are skipped, leaving only partly lit ones
        // where a near-white bolt can stand out.
        if (mean < 45 || mean > 170) continue;
        ++partly_lit;
        int rows_with_bolt = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const std::uint8_t* p =
                    &frame.bgr[(static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3];
                // A pixel counts as bolt when all three channels are at least 240; the break
                // counts each row at most once.
                if (std::min({p[0], p[1], p[2]}) >= 240) {
                    ++rows_with_bolt;
                    break;
                }
            }
        }
        // For a 480-row frame, at least 480 * 3 / 4 = 360 rows must hold a bolt pixel.
        EXPECT_GE(rows_with_bolt, frame.height * 3 / 4) << "at " << t << " ms";
    }
    EXPECT_GT(partly_lit, 0);
}

// Each parameter is a (width, height) pair.
class StormSizes : public ::testing::TestWithParam<std::pair<int, int>> {};

// Flash times depend on the seed only, so a small camera finds flash frames
// at which the bolt is drawn at every size too.
TEST_P(StormSizes, AreHonouredInQuietAndFlashFrames) {
    const auto [width, height] = GetParam();
    auto finder = storm("32x24:5");
    // Time 0 is kept as a quiet frame; up to three flash times (red mean over 100) are added from
    // the small seed-5 camera.
    std::vector<std::int64_t> times = {0};
    for (std::int64_t t = 0; t < half_minute_ms && times.size() < 4; t += frame_step_ms)
        if (red_mean(grab(*finder, t)) > 100) times.push_back(t);
    // Needs at least one flash time besides 0.
    ASSERT_GT(times.size(), 1u);

    auto camera = storm(std::to_string(width) + "x" + std::to_string(height) + ":5");
    for (std::int64_t t : times) {
        const host::Frame frame = grab(*camera, t);
        EXPECT_EQ(frame.width, width);
        EXPECT_EQ(frame.height, height);
        EXPECT_EQ(frame.bgr.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    }
}

// Sizes include single pixels, a one-pixel-wide column, a three-row strip and widths not divisible
// by anything round.
INSTANTIATE_TEST_SUITE_P(Sizes, StormSizes,
                         ::testing::Values(std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 700}, std::pair{17, 5},
                                           std::pair{641, 479}, std::pair{1920, 1080}, std::pair{8192, 3}),
                         [](const auto& param_info) {
                             // The test name is built from the pair, for example "641x479".
                             return std::to_string(param_info.param.first) + "x" +
                                    std::to_string(param_info.param.second);
                         });

}  // namespace
