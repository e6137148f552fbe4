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
}

}  // namespace
}  // namespace v4l2_testing
