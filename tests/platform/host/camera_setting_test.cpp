#include "platform/host/camera.h"

#include <gtest/gtest.h>

TEST(CameraSetting, NoneGivesNoCamera) { EXPECT_EQ(host::open_camera("none"), nullptr); }
