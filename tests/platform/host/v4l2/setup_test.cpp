// Opening a V4L2 camera on the fake libv4l2: what a grab starts from, and
// each setup step failing in turn.

#include "fake_camera_fixture.h"

#include <cerrno>
#include <string>
#include <vector>

namespace v4l2_testing {
namespace {

using fake_v4l2::DeviceScript;
using fake_v4l2::Fault;
using fake_v4l2::Step;

using Opening = FakeCamera;

// Builds a script whose device fails the nth time it reaches `step`, with the errno value `error`.
// nth defaults to 1, so the first attempt fails; failing(Step::qbuf, EINVAL, 3) lets two buffers
// queue and fails the third.
DeviceScript failing(Step step, int error, int nth = 1) {
    DeviceScript script;
    script.faults.push_back(Fault{step, error, nth});
    return script;
}

// Sets only the length the fake device reports for each buffer. The buffers_too_small case asks
// for 64 * 48 * 3 - 1 = 9215 bytes, one short of a 64x48 BGR24 picture.
DeviceScript with_buffers_of(std::uint32_t length) {
    DeviceScript script;
    script.buffer_length = length;
    return script;
}

// The whole capability mask is replaced, so a case must list every flag it keeps, such as
// V4L2_CAP_STREAMING.
DeviceScript offering(std::uint32_t caps) {
    DeviceScript script;
    script.caps = caps;
    return script;
}

// The format the device answers with after being asked for one; answering YUYV makes opening
// refuse with "cannot deliver BGR24".
DeviceScript answering(std::uint32_t format) {
    DeviceScript script;
    script.answered_format = format;
    return script;
}

// The device's own 160x120 shows in the description, not the 64x48 the other tests get.
TEST_F(Opening, KeepsTheDeviceSizeAndSaysWhatItIs) {
    DeviceScript script;
    script.card = "HD Webcam C615";
    script.width = 160;
    script.height = 120;
    open(script);
    EXPECT_EQ(camera_->describe(), "v4l2 " + node("video0") + " HD Webcam C615 160x120 GRBG 30 fps");
}

// The size and rate a user asks for in the camera setting: the device
// offers one size, and any rate.
TEST_F(Opening, SetsTheAskedRateAndRefusesASizeTheDeviceLacks) {
    driver().plug(node("video0"));
    // The third field is the rate: asking 5 fps gives "5 fps", where a default open says 30 fps.
    camera_ = host::open_v4l2_camera(node("video0"), {64, 48, 5});
    EXPECT_EQ(camera_->describe(), "v4l2 " + node("video0") + " Fake Camera 64x48 GRBG 5 fps");
    // The first camera is closed before the same node is opened again.
    camera_.reset();
    try {
        // The device offers only 64x48, so this open must throw; reaching the next line records a
        // failure.
        camera_ = host::open_v4l2_camera(node("video0"), {640, 480, 0});
        ADD_FAILURE() << "opened";
    } catch (const host::CameraError& e) {
        EXPECT_NE(std::string(e.what()).find("offers no 640x480 pictures"), std::string::npos) << e.what();
    }
}

// Multi-planar devices reach the camera through libv4l2's plugin, which
// presents them as single-planar, leaving out where in the plane the
// picture starts.
TEST_F(Opening, TakesAMultiPlanarDeviceWhosePictureFollowsADataOffset) {
    DeviceScript script = offering(V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING);
    // The picture starts 160 bytes into the plane, and a grab must still deliver it.
    script.data_offset = 160;
    open(script);
    driver().ready(1);
    ASSERT_TRUE(grab());
    EXPECT_EQ(delivered(), 1);
}

TEST_F(Opening, DeliversAReadyPicture) {
    open();
    driver().ready(1);
    ASSERT_TRUE(grab());
    // The picture keeps the device size the fixture gives by default.
    EXPECT_EQ(frame_.width, 64);
    EXPECT_EQ(frame_.height, 48);
    EXPECT_EQ(delivered(), 1);
}

TEST_F(Opening, ClosesTheDeviceOnceAndUnmapsEveryBuffer) {
    open();
    driver().ready(1);
    grab();
    // Destroying the camera is what closes and unmaps, so the counts are read after the reset.
    camera_.reset();
    EXPECT_EQ(driver().opens_of(node("video0")), 1);
    EXPECT_EQ(driver().closes_of(node("video0")), 1);
    EXPECT_EQ(driver().live_mappings(), 0u);
}

// The common case: another program streams from the camera.
TEST_F(Opening, RefusesACameraInUseSayingSo) {
    // An s_fmt answered with EBUSY is how the fake shows another program streaming; the message is
    // compared whole here, not searched for.
    driver().plug(node("video0"), failing(Step::s_fmt, EBUSY));
    try {
        host::open_v4l2_camera(node("video0"));
        ADD_FAILURE() << "opened";
    } catch (const host::CameraError& e) {
        EXPECT_EQ(std::string(e.what()), "camera " + node("video0") + " is in use by another program");
    }
}

// One row of the table: a name for the test id, the device script carrying the fault, and a
// fragment the error text must contain.
struct SetupCase {
    const char* name;
    DeviceScript script;
    const char* message;  // a part of the refusal
};

// gtest prints each parameter through this, so a failure names its case instead of dumping bytes.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class SetupFaults : public FakeCamera, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SetupFaults, RefuseWithTheReasonAndLeaveNothingBehind) {
    const SetupCase& c = GetParam();
    driver().plug(node("video0"), c.script);
    // Left in place when nothing throws, so the find below fails and prints it.
    std::string message = "(opened)";
    try {
        camera_ = host::open_v4l2_camera(node("video0"));
    } catch (const host::CameraError& e) {
        message = e.what();
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // Whatever step failed, nothing may stay mapped or streaming, every open must be matched by a
    // close, and the node is opened at most once.
    EXPECT_EQ(driver().live_mappings(), 0u);
    EXPECT_EQ(driver().open_streams(), 0u);
    EXPECT_EQ(driver().closes_of(node("video0")), driver().opens_of(node("video0")));
    EXPECT_LE(driver().closes_of(node("video0")), 1);
}

// The last argument names each instance after its case, as in
// EachStep/SetupFaults.RefuseWithTheReasonAndLeaveNothingBehind/second_mmap.
INSTANTIATE_TEST_SUITE_P(
    EachStep, SetupFaults,
    ::testing::Values(
        SetupCase{"format_unreadable", failing(Step::g_fmt, EINVAL), "cannot read the picture format"},
        SetupCase{"format_not_bgr24", answering(V4L2_PIX_FMT_YUYV), "cannot deliver BGR24"},
        SetupCase{"format_busy", failing(Step::s_fmt, EBUSY), "is in use by another program"},
        SetupCase{"format_refused", failing(Step::s_fmt, EINVAL), "cannot set the picture format: Invalid argument"},
        SetupCase{"reqbufs_busy", failing(Step::reqbufs, EBUSY), "is in use by another program"},
        SetupCase{"reqbufs_no_memory", failing(Step::reqbufs, ENOMEM),
                  "cannot set up capture buffers: Cannot allocate memory"},
        SetupCase{"second_querybuf", failing(Step::querybuf, EINVAL, 2),
                  "cannot set up capture buffers: Invalid argument"},
        SetupCase{"second_mmap", failing(Step::mmap, ENOMEM, 2), "cannot map capture buffers"},
        SetupCase{"third_qbuf", failing(Step::qbuf, EINVAL, 3), "cannot queue capture buffers"},
        SetupCase{"streamon", failing(Step::streamon, EIO), "cannot start streaming"},
        SetupCase{"streamon_busy", failing(Step::streamon, EBUSY), "is in use by another program"},
        SetupCase{"streamon_no_bandwidth", failing(Step::streamon, ENOSPC),
                  "cannot start streaming: the USB bus has no bandwidth left for it"},
        SetupCase{"read_only_device", offering(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE), "cannot stream video"},
        SetupCase{"output_device", offering(V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING), "not a video capture device"},
        SetupCase{"buffers_too_small", with_buffers_of(64 * 48 * 3 - 1),
                  "capture buffers are too small for 64x48 pictures"}),
    [](const ::testing::TestParamInfo<SetupCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace v4l2_testing
