// Which camera a setting opens, from the one table of camera backends.

#include "platform/host/camera.h"
#include "platform/host/png_writer.h"
#include "platform/host/v4l2_camera.h"
#include "support/frames.h"
#include "support/video_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdint>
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

    // A picture whose every byte is its own, as PNG.
    std::string Picture(const std::string& name, int width, int height) const {
        const std::string path = (folder_ / name).string();
        const std::vector<std::uint8_t> pixels = Noise(static_cast<std::size_t>(width) * height * 3, 7);
        host::write_png(path, width, height, pixels.data(), static_cast<std::size_t>(width) * 3, 3);
        return path;
    }

    // A 4:2:0 recording in Y4M of `frames` frames, every sample its own.
    std::string Recording(const std::string& name, int width, int height, int frames) const {
        const std::string path = (folder_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out << "YUV4MPEG2 W" << width << " H" << height << " F25:1 C420jpeg\n";
        const std::size_t chroma = static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
        for (int i = 0; i < frames; ++i) {
            const std::vector<std::uint8_t> samples =
                Noise(static_cast<std::size_t>(width) * height + 2 * chroma, static_cast<std::uint32_t>(i));
            out << "FRAME\n";
            out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
        }
        return path;
    }

    // A video of `width` x `height` pictures as shown, stored turned back by
    // `clockwise` degrees.
    std::string Film(const std::string& name, int width, int height, int clockwise) const {
        const std::string path = (folder_ / name).string();
        testing_support::VideoSpec spec;
        spec.encoder = "mjpeg";
        spec.width = clockwise % 180 == 0 ? width : height;
        spec.height = clockwise % 180 == 0 ? height : width;
        spec.frame_count = 4;
        spec.rotate_clockwise = clockwise;
        testing_support::WriteVideo(path, spec,
                                    [&](int i) { return testing_support::Pattern(spec.width, spec.height, i); });
        return path;
    }

    static std::vector<std::uint8_t> Noise(std::size_t bytes, std::uint32_t seed) {
        std::vector<std::uint8_t> noise(bytes);
        std::minstd_rand random(seed + 1);
        for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random() >> 7);
        return noise;
    }

    std::filesystem::path folder_;
};

// The first moment the storm simulator of seed 1 flashes, whatever its size.
std::int64_t FirstFlash() {
    const auto finder = host::open_camera("storm:16x12:1");
    host::Frame frame;
    for (std::int64_t t = 0;; t += 41) {
        finder->grab(t, frame);
        if (frame.bgr[2] > 180) return t;
    }
}

// A bitmap pads its rows to a multiple of 4 bytes, and the capture window
// hands each camera such a frame: every kind of camera writes its rows at
// that stride into the frame's own storage, with zero padding, and the same
// pixels as it gives in rows without padding.
TEST_F(CameraBackendFiles, EveryCameraWritesItsRowsAtTheStrideOfTheFrameItIsHanded) {
    struct Case {
        std::string setting;
        int width;
        std::vector<std::int64_t> times;  // of the grabs
    };
    const std::int64_t flash = FirstFlash();
    const std::vector<Case> cases = {
        {"storm:637x479:1", 637, {0, flash, flash + 41}},
        {"storm:5x3:1", 5, {0, flash}},
        {"still:" + Picture("still.png", 637, 479), 637, {0, 41}},
        {"y4m:" + Recording("odd.y4m", 637, 479, 3), 637, {0, 40, 41, 80}},
        {"frames:" + Film("odd.avi", 637, 479, 0), 637, {0, 0, 0}},
        {"video:" + Film("odd.avi", 637, 479, 0), 637, {0, 40, 80}},
        // Rows of a multiple of 16 bytes, which the converter fills directly.
        {"video:" + Film("sixteens.avi", 645, 479, 0), 645, {0, 40}},
        {"video:" + Film("turned.mov", 637, 479, 90), 637, {0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const std::unique_ptr<host::Camera> packed_camera = host::open_camera(c.setting);
        const std::unique_ptr<host::Camera> padded_camera = host::open_camera(c.setting);
        const std::size_t stride = (static_cast<std::size_t>(c.width) * 3 + 3) / 4 * 4;
        host::Frame packed;
        host::Frame padded;
        padded.row_alignment = 4;
        const std::uint8_t* storage = nullptr;
        for (const std::int64_t t : c.times) {
            ASSERT_TRUE(packed_camera->grab(t, packed)) << t;
            // Storage left dirty, padding included, by whatever it held before.
            std::fill(padded.bgr.begin(), padded.bgr.end(), std::uint8_t{0xEE});
            ASSERT_TRUE(padded_camera->grab(t, padded)) << t;
            EXPECT_EQ(padded.stride(), stride);
            EXPECT_EQ(testing_support::LayoutMismatch(padded, packed, stride), "") << "at " << t << " ms";
            // The first grab may have to make room; later ones write in place.
            if (storage != nullptr) {
                EXPECT_EQ(padded.bgr.data(), storage) << "at " << t << " ms";
            }
            storage = padded.bgr.data();
        }
    }
}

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
