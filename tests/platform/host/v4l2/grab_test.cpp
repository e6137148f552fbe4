// Grabbing from a V4L2 camera on the fake libv4l2: which picture a grab
// delivers, how long it waits, and what it makes of bad pictures and errors.

#include "fake_camera_fixture.h"

#include <cerrno>
#include <string>
#include <vector>

namespace v4l2_testing {
namespace {

using fake_v4l2::DeviceScript;

using Grabbing = FakeCamera;

TEST_F(Grabbing, DeliversPaddedRowsWithoutTheirPadding) {
    DeviceScript script;
    script.width = 30;
    script.height = 7;
    script.row_padding = 22;
    open(script);
    driver().ready(1);
    ASSERT_TRUE(grab());
    EXPECT_EQ(frame_.bgr.size(), 30u * 7 * 3);
    EXPECT_EQ(delivered(), 1);

    // Handed a bitmap's frame, rows padded to 4 bytes, it writes the rows
    // there, each followed by zeros, in the frame's own storage.
    constexpr std::size_t stride = 92;
    frame_.row_alignment = 4;
    frame_.bgr.assign(stride * 7, 0xEE);
    const std::uint8_t* storage = frame_.bgr.data();
    driver().ready(1);
    ASSERT_TRUE(grab());
    ASSERT_EQ(frame_.bgr.size(), stride * 7);
    EXPECT_EQ(frame_.bgr.data(), storage);
    const std::vector<std::uint8_t> expected = fake_v4l2::picture(driver().last_whole_dequeued(), 30, 7);
    for (std::size_t y = 0; y < 7; ++y) {
        const std::vector<std::uint8_t> row(frame_.bgr.begin() + static_cast<std::ptrdiff_t>(y * stride),
                                            frame_.bgr.begin() + static_cast<std::ptrdiff_t>(y * stride + 90));
        EXPECT_EQ(row, std::vector<std::uint8_t>(expected.begin() + static_cast<std::ptrdiff_t>(y * 90),
                                                 expected.begin() + static_cast<std::ptrdiff_t>(y * 90 + 90)))
            << "row " << y;
        EXPECT_EQ(frame_.bgr[y * stride + 90], 0) << "row " << y;
        EXPECT_EQ(frame_.bgr[y * stride + 91], 0) << "row " << y;
    }
}

constexpr int no_picture = -1;
constexpr int buffers = 3;  // the camera's

struct FreshnessCase {
    const char* name;
    int ready;     // pictures ready when the grab starts
    int arriving;  // pictures that arrive while it waits
    int expected;  // the picture delivered
};

void PrintTo(const FreshnessCase& c, std::ostream* os) { *os << c.name; }

class Freshness : public FakeCamera, public ::testing::WithParamInterface<FreshnessCase> {};

TEST_P(Freshness, TheNewestPictureIsDelivered) {
    const FreshnessCase& c = GetParam();
    open();
    driver().ready(c.ready);
    driver().arrive_during_wait(c.arriving);
    const bool got = grab();
    EXPECT_EQ(got, c.expected != no_picture);
    if (got) {
        EXPECT_EQ(delivered(), c.expected);
    }
    EXPECT_LE(driver().dequeues_this_grab(), buffers);
    // libv4l2 prints a line for each dequeue that finds nothing.
    EXPECT_EQ(driver().empty_dequeues(), 0);
}

INSTANTIATE_TEST_SUITE_P(ReadyAndArriving, Freshness,
                         ::testing::Values(FreshnessCase{"none", 0, 0, no_picture},
                                           FreshnessCase{"one_arriving", 0, 1, 1}, FreshnessCase{"one_ready", 1, 0, 1},
                                           FreshnessCase{"two_ready", 2, 0, 2}, FreshnessCase{"three_ready", 3, 0, 3},
                                           FreshnessCase{"one_ready_one_arriving", 1, 1, 1}),
                         [](const ::testing::TestParamInfo<FreshnessCase>& p) { return std::string(p.param.name); });

// libv4l2 decodes a picture inside the dequeue: when that takes a frame
// period, a new picture is ready every time one is taken.
TEST_F(Grabbing, ACameraAlwaysReadyStillEndsEachGrabWithTheNewestPicture) {
    open();
    driver().always_ready(true);
    for (int tick = 0; tick < 5; ++tick) {
        ASSERT_TRUE(grab(tick * 41));
        EXPECT_LE(driver().dequeues_this_grab(), buffers);
        EXPECT_EQ(delivered(), static_cast<int>(driver().last_whole_dequeued()));
    }
    EXPECT_EQ(driver().empty_dequeues(), 0);
}

struct QualityCase {
    const char* name;
    std::uint32_t row_padding;
    std::vector<Picture> ready;
    int expected;
};

void PrintTo(const QualityCase& c, std::ostream* os) { *os << c.name; }

class BufferQuality : public FakeCamera, public ::testing::WithParamInterface<QualityCase> {};

// A garbled picture can be bright enough to take a photo of nothing, and an
// empty one would hand back what the buffer held before.
TEST_P(BufferQuality, OnlyWholePicturesAreDelivered) {
    const QualityCase& c = GetParam();
    DeviceScript script;
    script.row_padding = c.row_padding;
    open(script);
    driver().ready(c.ready);
    const bool got = grab();
    EXPECT_EQ(got, c.expected != no_picture);
    if (got) {
        EXPECT_EQ(delivered(), c.expected);
    }
    driver().ready(1);
    ASSERT_TRUE(grab(41));
    EXPECT_EQ(delivered(), static_cast<int>(c.ready.size()) + 1);
}

constexpr auto whole = Picture::whole;
constexpr auto error = Picture::error_flag;
constexpr auto short_ = Picture::short_of_bytes;
constexpr auto empty = Picture::empty;

INSTANTIATE_TEST_SUITE_P(FlagsAndByteCounts, BufferQuality,
                         ::testing::Values(QualityCase{"whole", 0, {whole}, 1},
                                           QualityCase{"error_flag", 0, {error}, no_picture},
                                           QualityCase{"short", 0, {short_}, no_picture},
                                           QualityCase{"empty", 0, {empty}, no_picture},
                                           QualityCase{"whole_then_error", 0, {whole, error}, 1},
                                           QualityCase{"whole_then_empty", 0, {whole, empty}, 1},
                                           QualityCase{"error_then_whole", 0, {error, whole}, 2},
                                           QualityCase{"short_whole_error", 0, {short_, whole, error}, 2},
                                           QualityCase{"padded_whole", 16, {whole}, 1},
                                           QualityCase{"padded_whole_then_short", 16, {whole, short_}, 1},
                                           QualityCase{"padded_short", 16, {short_}, no_picture}),
                         [](const ::testing::TestParamInfo<QualityCase>& p) { return std::string(p.param.name); });

TEST_F(Grabbing, AGrabWithoutAPictureLeavesTheFrameAsItWas) {
    open();
    driver().ready(1);
    ASSERT_TRUE(grab());
    driver().ready({Picture::error_flag, Picture::empty});
    EXPECT_FALSE(grab(41));
    EXPECT_EQ(delivered(), 1);
}

struct StallCase {
    const char* name;
    std::uint32_t numerator;  // seconds per frame; 0 for a device that does not say
    std::uint32_t denominator;
    int wait_ms;
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledCamera : public FakeCamera, public ::testing::WithParamInterface<StallCase> {};

// A slow camera is waited for: only two seconds without a picture, or three
// of its frame periods when they are longer, count as a camera that stopped.
TEST_P(StalledCamera, HoldsAGrabUntilTheCameraCountsAsStopped) {
    const StallCase& c = GetParam();
    DeviceScript script;
    script.interval_numerator = c.numerator;
    script.interval_denominator = c.denominator;
    open(script);
    EXPECT_FALSE(grab());
    const std::vector<int> waits = driver().poll_timeouts();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_LE(waits[0], c.wait_ms);
    EXPECT_GT(waits[0], c.wait_ms / 2);  // less only for the time the machine takes to get there
}

INSTANTIATE_TEST_SUITE_P(FrameIntervals, StalledCamera,
                         ::testing::Values(StallCase{"fps_60", 1, 60, 2000}, StallCase{"fps_30", 1, 30, 2000},
                                           StallCase{"fps_5", 1, 5, 2000}, StallCase{"fps_1", 1, 1, 3000},
                                           StallCase{"fps_0_5", 2, 1, 6000},
                                           StallCase{"one_frame_a_minute", 60, 1, 10000},
                                           StallCase{"interval_unknown", 0, 0, 2000}),
                         [](const ::testing::TestParamInfo<StallCase>& p) { return std::string(p.param.name); });

TEST_F(Grabbing, ASignalDuringTheWaitDoesNotStartItAgain) {
    open();  // waits two seconds at most
    driver().interrupt_waits(3);
    EXPECT_FALSE(grab());
    const std::vector<int> waits = driver().poll_timeouts();
    // Three interrupted waits and the rest of the wait; fewer on a machine
    // so busy that the time ran out before.
    ASSERT_GE(waits.size(), 2u);
    EXPECT_LE(waits.size(), 4u);
    EXPECT_LE(waits[0], 2000);
    for (std::size_t i = 1; i < waits.size(); ++i) EXPECT_LT(waits[i], waits[i - 1]) << i;
}

enum class PollTrouble { none, hang_up, unplug, interrupt };

struct ErrorCase {
    const char* name;
    int ready;
    std::vector<int> dequeue_errors;  // in order; 0 for a dequeue that works
    PollTrouble poll;
    bool this_grab;  // delivers a picture
    bool next_grab;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class Errors : public FakeCamera, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Errors, FailOnlyThisGrabUnlessTheDeviceIsGone) {
    const ErrorCase& c = GetParam();
    open();
    driver().ready(c.ready);
    driver().fail_dequeues(c.dequeue_errors);
    if (c.poll == PollTrouble::hang_up) driver().hang_up(node("video0"));
    if (c.poll == PollTrouble::unplug) driver().unplug(node("video0"));
    if (c.poll == PollTrouble::interrupt) {
        driver().interrupt_waits(1);
        driver().arrive_during_wait(1);
    }
    EXPECT_EQ(grab(0), c.this_grab);
    driver().ready(1);
    EXPECT_EQ(grab(41), c.next_grab);
    if (c.next_grab) {
        EXPECT_EQ(delivered(), static_cast<int>(driver().last_whole_dequeued()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    AtDequeueAndPoll, Errors,
    ::testing::Values(ErrorCase{"eagain", 1, {EAGAIN}, PollTrouble::none, true, true},
                      ErrorCase{"eintr_in_dequeue", 1, {EINTR}, PollTrouble::none, true, true},
                      ErrorCase{"eio", 1, {EIO}, PollTrouble::none, false, true},
                      ErrorCase{"eio_after_a_picture", 2, {0, EIO}, PollTrouble::none, false, true},
                      ErrorCase{"enodev", 1, {ENODEV}, PollTrouble::none, false, false},
                      ErrorCase{"pollhup", 1, {}, PollTrouble::hang_up, false, false},
                      ErrorCase{"pollerr_unplugged", 1, {}, PollTrouble::unplug, false, false},
                      ErrorCase{"eintr_in_wait", 0, {}, PollTrouble::interrupt, true, true}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace v4l2_testing
