/*
 * Tests how camera settings are read and refused. "none" gives no camera, and storm settings with
 * parts left out or zero-padded must match their full form frame for frame. A long list of
 * malformed settings must throw CameraError with the setting quoted in the message. Other cases
 * check that file cameras refuse what is not a regular file, that huge settings are shortened in
 * messages, that V4L2 size and rate requests are checked before any device is opened, and that the
 * default setting is a capture device or none.
 */
#include "platform/host/camera.h"
#include "platform/host/v4l2_camera.h"
#include "support/test_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <sys/stat.h>

#include "platform/host/files.h"

namespace {

// Gives the message of the CameraError that open_camera throws, or "(opened)" when it returns;
// other exceptions pass through.
std::string open_error(const std::string& setting) {
    try {
        host::open_camera(setting);
    } catch (const host::CameraError& e) {
        return e.what();
    }
    return "(opened)";
}

// "none" is a valid setting that yields a null camera rather than an error.
TEST(CameraSetting, NoneGivesNoCamera) { EXPECT_EQ(host::open_camera("none"), nullptr); }

// A setting that must behave exactly as its full form and give frames of the stated size.
struct StormSetting {
    const char* setting;
    const char* same_as;  // the setting written out in full
    int width;
    int height;
};

class StormSettings : public ::testing::TestWithParam<StormSetting> {};

TEST_P(StormSettings, OpenTheSimulatorTheyName) {
    const StormSetting& p = GetParam();
    auto camera = host::open_camera(p.setting);
    auto reference = host::open_camera(p.same_as);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(reference, nullptr);
    // Grabs at three times, so the frames are compared beyond the first moment.
    for (std::int64_t t : {0, 4321, 98765}) {
        host::Frame frame;
        host::Frame expected;
        ASSERT_TRUE(camera->grab(t, frame));
        ASSERT_TRUE(reference->grab(t, expected));
        EXPECT_EQ(frame.width, p.width);
        EXPECT_EQ(frame.height, p.height);
        // The whole pixel buffer is compared, so size and every byte must agree.
        EXPECT_EQ(frame.bgr, expected.bgr) << "at " << t << " ms";
    }
}

// The cases fix the defaults and limits: bare storm is 640x480 seed 1, an omitted seed is 1,
// leading zeros read as decimal, 1x1 and a width of 8192 are accepted, and 4294967295 is the
// largest seed; 8193 and 4294967296 appear among the refusals.
INSTANTIATE_TEST_SUITE_P(Good, StormSettings,
                         ::testing::Values(StormSetting{"storm", "storm:640x480:1", 640, 480},
                                           StormSetting{"storm:320x200", "storm:320x200:1", 320, 200},
                                           StormSetting{"storm:064x48:0042", "storm:64x48:42", 64, 48},
                                           StormSetting{"storm:1x1:0", "storm:1x1:0", 1, 1},
                                           StormSetting{"storm:8192x2:4294967295", "storm:8192x2:4294967295", 8192, 2}),
                         [](const auto& param_info) { return testing_support::CaseName(param_info.param.setting); });

class BadSettings : public ::testing::TestWithParam<const char*> {};

TEST_P(BadSettings, AreRefusedWithAMessageNamingThem) {
    const std::string setting = GetParam();
    const std::string message = open_error(setting);
    EXPECT_NE(message, "(opened)");
    // The message must hold the setting exactly, between single quotes.
    EXPECT_NE(message.find("'" + setting + "'"), std::string::npos) << message;
}

// Covers unknown and wrongly cased names, empty parts after a colon, sizes missing a part, zero,
// signed, spaced or with an uppercase X, sizes over 8192 or too large for any integer, bad or
// extra seed parts, a hex prefix, and paths that do not exist or are not cameras.
INSTANTIATE_TEST_SUITE_P(Refused, BadSettings,
                         ::testing::Values("", "nonsense", "Storm", "None", "none:", "storm:", "storm:640",
                                           "storm:640x", "storm:x480", "storm:0x480", "storm:640x0", "storm:-640x480",
                                           "storm:640x-480", "storm:+640x480", "storm: 640x480", "storm:640X480",
                                           "storm:640x480x3", "storm:8193x10", "storm:10x8193",
                                           "storm:99999999999999999999x10", "storm:640x480:", "storm:640x480:abc",
                                           "storm:640x480:-1", "storm:640x480:4294967296", "storm:640x480:1:2",
                                           "storm:640x480:0x10", "still:", "y4m:", "v4l2:", "v4l2:/no/such/video0",
                                           "v4l2:/dev/null", "still:/no/such/picture.png", "y4m:/no/such/video.y4m",
                                           "video:", "frames:", "video:/no/such/video.mp4",
                                           "frames:/no/such/video.mp4"),
                         [](const auto& param_info) { return testing_support::CaseName(param_info.param); });

// A pipe or a device named as a file to read would hang the start, or
// never end: refused at once, by name.
TEST(CameraSetting, AFileCameraRefusesWhatIsNotARegularFile) {
    const std::string folder = host::make_temp_folder("fulgrenix-fifo-");
    const std::string fifo = folder + "/camera.fifo";
    // A named pipe: opening it for reading would block until some writer appeared.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* kind : {"still", "y4m", "video", "frames"})
        for (const std::string& path : {fifo, std::string("/dev/zero"), folder}) {
            const std::string setting = std::string(kind) + ":" + path;
            SCOPED_TRACE(setting);
            const std::string said = open_error(setting);
            EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
            // The message must give both the reason and the path refused.
            EXPECT_NE(said.find(path), std::string::npos) << said;
        }
    host::remove_tree(folder);
}

// A huge setting (a path pasted twice over, a runaway script) is told by
// its start and its length, not echoed whole: once in the setting, once
// again in an opener's reason, it would fill a terminal.
TEST(CameraSetting, AHugeSettingIsToldByItsStart) {
    const std::string folder = host::make_temp_folder("fulgrenix-huge-");
    // 100000 characters, placed in each kind's path, in the storm size, and as the whole setting.
    const std::string huge(100000, 'n');
    for (const std::string& setting : {"still:" + folder + "/" + huge, "y4m:/" + huge, "video:" + huge,
                                       "frames:/tmp/" + huge + "/x.mp4", "v4l2:/dev/" + huge, "storm:" + huge, huge}) {
        SCOPED_TRACE(setting.substr(0, 20));
        const std::string said = open_error(setting);
        EXPECT_NE(said, "(opened)");
        // Bounded at 1000 characters however long the setting is.
        EXPECT_LT(said.size(), 1000u) << said.substr(0, 1000);
        // Only the opening quote and the first 20 characters are looked for, since the setting is
        // cut short in the message.
        EXPECT_NE(said.find("'" + setting.substr(0, 20)), std::string::npos) << said.substr(0, 1000);
    }
    host::remove_tree(folder);
}

struct RequestCase {
    const char* setting;
    const char* refusal;  // a part of the message
};

// The size and rate asked of a V4L2 camera are read before any device is
// touched: a mistyped one is refused as such, not as a missing camera.
TEST(V4l2Setting, RefusesAMistypedSizeOrRateSayingHowToWriteIt) {
    // A request follows an @ as WIDTHxHEIGHT/FPS; 29.97 and 1001 are refused with the same
    // whole-number message. The last case parses and fails only at the missing device.
    const RequestCase cases[] = {
        {"v4l2:@640x480", "a path must follow"},
        {"v4l2:/no/such/video0@", "@WIDTHxHEIGHT/FPS"},
        {"v4l2:/no/such/video0@640", "@WIDTHxHEIGHT/FPS"},
        {"v4l2:/no/such/video0@640x", "@WIDTHxHEIGHT/FPS"},
        {"v4l2:/no/such/video0@640X480", "@WIDTHxHEIGHT/FPS"},
        {"v4l2:/no/such/video0@-640x480", "@WIDTHxHEIGHT/FPS"},
        {"v4l2:/no/such/video0@0x480", "between 1x1 and 8192x8192"},
        {"v4l2:/no/such/video0@640x9000", "between 1x1 and 8192x8192"},
        {"v4l2:/no/such/video0@640x480/", "frame rate must be a whole number"},
        {"v4l2:/no/such/video0@640x480/0", "frame rate must be a whole number"},
        {"v4l2:/no/such/video0@640x480/29.97", "frame rate must be a whole number"},
        {"v4l2:/no/such/video0@640x480/1001", "frame rate must be a whole number"},
        {"v4l2:/no/such/video0@640x480/30", "camera /no/such/video0: "},
    };
    for (const RequestCase& c : cases) {
        const std::string message = open_error(c.setting);
        EXPECT_NE(message.find(c.refusal), std::string::npos) << c.setting << ": " << message;
        // Every refusal, whatever its reason, still quotes the whole setting.
        EXPECT_NE(message.find(std::string("'") + c.setting + "'"), std::string::npos) << message;
    }
}

TEST(V4l2Camera, RefusesWhatIsNotACaptureDevice) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("fulgrenix-not-a-camera-" + std::to_string(std::random_device{}()));
    std::ofstream(file) << "not a camera";
    // A regular file, /dev/null and a missing path are all not capture devices, and opening any of
    // them throws.
    for (const std::string& path : {file.string(), std::string("/dev/null"), std::string("/no/such/video0")}) {
        EXPECT_FALSE(host::is_v4l2_capture_device(path)) << path;
        EXPECT_THROW(host::open_camera("v4l2:" + path), host::CameraError) << path;
    }
    std::filesystem::remove(file);
}

TEST(CameraSetting, DefaultIsACaptureDeviceOrNone) {
    const std::string setting = host::default_camera_setting();
    // A machine with no capture device has "none" as its default.
    if (setting == "none") return;  // no camera on this machine: nothing more to check
    ASSERT_EQ(setting.rfind("v4l2:/dev/video", 0), 0u) << setting;
    // substr(5) drops the five characters of "v4l2:" and leaves the device path.
    EXPECT_TRUE(host::is_v4l2_capture_device(setting.substr(5))) << setting;
}

}  // namespace
