// Which camera a setting opens, from the one table of camera backends.

#include "platform/host/camera.h"
#include "platform/host/png_writer.h"
#include "platform/host/v4l2_camera.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(CameraBackends, TheDefaultIsTheFirstDeviceElseNone) {
    struct Expected {
        const char* name;
        bool available;
    };
    const bool device = !host::v4l2_capture_devices().empty();
    // The simulator and the files answer only when named; none is always
    // there and comes last, so the default ends with it.
    const std::vector<Expected> expected = {{"v4l2", device}, {"storm", false},  {"still", false}, {"y4m", false},
                                            {"video", false}, {"frames", false}, {"none", true}};
    const std::vector<host::CameraBackend>& backends = host::camera_backends();
    ASSERT_EQ(backends.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::string(backends[i].name), expected[i].name) << i;
        EXPECT_EQ(backends[i].available(), expected[i].available) << expected[i].name;
    }
    EXPECT_EQ(host::default_camera_setting().rfind(device ? "v4l2:/dev/" : "none", 0), 0u);
}

class CameraBackendFiles : public ::testing::Test {
protected:
    CameraBackendFiles()
        : folder_(std::filesystem::temp_directory_path() /
                  ("fulgrenix-camera-backends-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(folder_);
    }
    ~CameraBackendFiles() override { std::filesystem::remove_all(folder_); }

    // A 4x2 picture as PNG.
    std::string Picture() const {
        const std::string path = (folder_ / "still.png").string();
        const std::vector<std::uint8_t> pixels(4 * 2 * 3, 200);
        host::write_png(path, 4, 2, pixels.data(), 4 * 3, 3);
        return path;
    }

    // A one-frame 4x2 recording in Y4M.
    std::string Recording() const {
        const std::string path = (folder_ / "film.y4m").string();
        std::ofstream out(path, std::ios::binary);
        out << "YUV4MPEG2 W4 H2 F25:1 C444\nFRAME\n" << std::string(4 * 2 * 3, '\x80');
        return path;
    }

    std::filesystem::path folder_;
};

// Every backend reached through its setting, told apart by the name the
// camera gives itself.
TEST_F(CameraBackendFiles, EachSettingOpensItsOwnBackend) {
    struct Case {
        std::string setting;
        const char* described;  // how the camera's name begins; nullptr: no camera
    };
    const std::vector<Case> cases = {
        {"storm", "storm 640x480 seed 1"},
        {"storm:8x6:3", "storm 8x6 seed 3"},
        {"still:" + Picture(), "still "},
        {"y4m:" + Recording(), "y4m "},
        {"frames:" + Recording(), "frames "},
        {"video:" + Recording(), "video "},
        {"none", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const std::unique_ptr<host::Camera> camera = host::open_camera(c.setting);
        if (c.described == nullptr) {
            EXPECT_EQ(camera, nullptr);
            continue;
        }
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->describe().rfind(c.described, 0), 0u) << camera->describe();
        host::Frame frame;
        EXPECT_TRUE(camera->grab(0, frame));
        EXPECT_GT(frame.width, 0);
    }
}

// No backend takes a folder for a camera or a recording, and none takes
// nothing after its name.
TEST_F(CameraBackendFiles, AFolderIsNoCameraAndNoneTakesNothing) {
    const std::vector<host::CameraBackend>& backends = host::camera_backends();
    for (const host::CameraBackend& backend : backends) {
        if (std::string(backend.name) == "none") {
            for (const char* setting : {"none:", "none:x", "storm"})
                EXPECT_THROW(backend.create(setting), host::CameraError) << setting;
            continue;
        }
        // A path to a folder is no camera and no recording of any kind.
        const std::string setting = std::string(backend.name) + ":" + folder_.string();
        EXPECT_THROW(host::open_camera(setting), host::CameraError) << setting;
    }
}

}  // namespace
