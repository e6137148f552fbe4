// A V4L2 camera unplugged and plugged back in, on the fake libv4l2: it is
// closed when it goes, looked for about once a second (session clock), and
// delivers again when it is back, with nothing for the user to do.

#include "fake_camera_fixture.h"

#include <cerrno>
#include <string>

namespace v4l2_testing {
namespace {

using fake_v4l2::DeviceScript;

class Replug : public FakeCamera {
protected:
    // A camera that delivered a picture and was unplugged at 1000 ms.
    void open_and_unplug(const DeviceScript& script = {}) {
        open(script);
        driver().ready(1);
        ASSERT_TRUE(grab(0));
        driver().unplug(node("video0"));
        ASSERT_FALSE(grab(1000));
    }

    static DeviceScript named(const std::string& card,
                              std::uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING) {
        DeviceScript script;
        script.card = card;
        script.caps = caps;
        return script;
    }
};

TEST_F(Replug, AnUnpluggedCameraIsClosedAndDeliversNothing) {
    open_and_unplug();
    EXPECT_EQ(driver().open_streams(), 0u);
    EXPECT_EQ(driver().live_mappings(), 0u);
    EXPECT_EQ(driver().closes_of(node("video0")), 1);
    EXPECT_FALSE(grab(1041));
    EXPECT_FALSE(grab(2500));
    EXPECT_EQ(delivered(), 1);  // the frame is left as it was
}

TEST_F(Replug, ACameraBackAtItsNodeDeliversAgainWithinASecond) {
    open_and_unplug();
    driver().plug(node("video0"));
    driver().arrive_during_wait(1);
    EXPECT_FALSE(grab(1500));
    EXPECT_TRUE(grab(2000));
    EXPECT_EQ(delivered(), 1);  // the first picture of the new stream
    EXPECT_EQ(driver().opens_of(node("video0")), 2);
    driver().ready(1);
    EXPECT_TRUE(grab(2041));
    EXPECT_EQ(delivered(), 2);
}

TEST_F(Replug, IsLookedForAboutOnceASecond) {
    open_and_unplug();
    EXPECT_FALSE(grab(2000));  // looked for: not there
    driver().plug(node("video0"));
    driver().arrive_during_wait(1);
    EXPECT_FALSE(grab(2041));
    EXPECT_FALSE(grab(2959));
    EXPECT_EQ(driver().opens_of(node("video0")), 1);
    EXPECT_TRUE(grab(3000));
}

TEST_F(Replug, ACameraBackAtAnotherNodeIsFoundByItsName) {
    open_and_unplug(named("HD Webcam C615"));
    driver().plug(node("video1"), named("HD Webcam C615", V4L2_CAP_META_CAPTURE));  // its metadata node
    driver().plug(node("video2"), named("Another camera"));
    driver().plug(node("video3"), named("HD Webcam C615"));
    driver().arrive_during_wait(1);
    EXPECT_TRUE(grab(2000));
    EXPECT_EQ(camera_->describe(), "v4l2 " + node("video3") + " HD Webcam C615 64x48 GRBG 30 fps");
    EXPECT_EQ(driver().opens_of(node("video2")), 0);
}

TEST_F(Replug, AnotherCameraAtAnotherNodeIsNotTaken) {
    open_and_unplug(named("HD Webcam C615"));
    driver().plug(node("video1"), named("Another camera"));
    driver().arrive_during_wait(1);
    EXPECT_FALSE(grab(2000));
    EXPECT_EQ(driver().opens_of(node("video1")), 0);
}

TEST_F(Replug, AStreamTheDriverHungUpIsOpenedAgain) {
    open();
    driver().ready(1);
    ASSERT_TRUE(grab(0));
    driver().hang_up(node("video0"));
    EXPECT_FALSE(grab(41));
    driver().arrive_during_wait(1);
    EXPECT_FALSE(grab(500));
    EXPECT_TRUE(grab(1041));
}

TEST_F(Replug, ACameraBackButBusyIsTriedAgainLeavingNothingOpen) {
    open_and_unplug();
    DeviceScript busy;
    busy.faults.push_back({fake_v4l2::Step::s_fmt, EBUSY});
    driver().plug(node("video0"), busy);
    EXPECT_FALSE(grab(2000));
    EXPECT_EQ(driver().open_streams(), 0u);
    EXPECT_EQ(driver().opens_of(node("video0")), 2);
    EXPECT_FALSE(grab(3000));
    EXPECT_EQ(driver().opens_of(node("video0")), 3);
    EXPECT_EQ(driver().open_streams(), 0u);
}

}  // namespace
}  // namespace v4l2_testing
