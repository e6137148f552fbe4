#pragma once
// The V4L2 camera opened on the fake libv4l2, with device nodes in a
// temporary folder. Every grab is checked for buffers not given back, and
// every test ends with the fake's verdict: no problem, no stream left open,
// no mapping left behind.

#include "fake_libv4l2.h"
#include "platform/host/v4l2_camera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace v4l2_testing {

using fake_v4l2::driver;
using fake_v4l2::Picture;

class FakeCamera : public ::testing::Test {
protected:
    void SetUp() override {
        driver().reset();
        std::string pattern = (std::filesystem::temp_directory_path() / "fulgrenix-v4l2-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }

    void TearDown() override {
        camera_.reset();
        EXPECT_EQ(driver().problems(), std::vector<std::string>());
        EXPECT_EQ(driver().open_streams(), 0u) << "a device left open";
        EXPECT_EQ(driver().live_mappings(), 0u) << "a mapping left behind";
        driver().reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    std::string node(const std::string& name) const { return folder_ + "/" + name; }

    // Plugs in a device as `name` and opens the camera on it.
    void open(const fake_v4l2::DeviceScript& script = {}, const std::string& name = "video0") {
        driver().plug(node(name), script);
        camera_ = host::open_v4l2_camera(node(name));
    }

    bool grab(std::int64_t now_ms = 0) {
        driver().begin_grab();
        const bool delivered = camera_->grab(now_ms, frame_);
        driver().check_given_back();
        return delivered;
    }

    // The number of the picture last delivered, -1 when it is none the device painted.
    int delivered() const { return fake_v4l2::picture_number(frame_.bgr, frame_.width, frame_.height); }

    std::string folder_;
    std::unique_ptr<host::Camera> camera_;
    host::Frame frame_;
};

}  // namespace v4l2_testing
