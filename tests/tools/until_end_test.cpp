// The scripted session run to a recording's end: a filmed storm scanned
// whole, its lightning frames saved as the program's photos.

#include "support/video_writer.h"
#include "tools/scripted_session.h"

#include "platform/host/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

constexpr int kFrames = 60;
const std::set<int> kLightning = {7, 31, 32, 50};

class FilmedStorm : public ::testing::Test {
protected:
    FilmedStorm() : folder_(host::make_temp_folder("fulgrenix-until-end-")), path_(folder_ + "/storm.avi") {
        testing_support::VideoSpec spec;
        spec.encoder = "mjpeg";
        spec.frame_count = kFrames;
        spec.rate_num = 30;
        testing_support::WriteVideo(path_, spec, [](int i) {
            host::Frame frame;
            frame.width = 64;
            frame.height = 48;
            frame.bgr.assign(64 * 48 * 3, kLightning.count(i) ? 0xF0 : 0x10);
            return frame;
        });
    }
    ~FilmedStorm() override { host::remove_tree(folder_); }

    SessionOptions Options(const std::string& camera) const {
        SessionOptions options;
        options.camera = camera + path_;
        options.threshold = 50;
        options.until_end = true;
        options.desktop = folder_ + "/desktop";
        return options;
    }

    std::string folder_;
    std::string path_;
};

TEST_F(FilmedStorm, AFrameByFrameScanExaminesEveryFrameOnceAndSavesTheLightning) {
    const SessionReport report = RunScriptedSession(Options("frames:"));
    EXPECT_EQ(report.frames, kFrames);
    EXPECT_EQ(report.photos, static_cast<int>(kLightning.size()));
    EXPECT_EQ(report.error_boxes, 0) << "the run stops at the end, before a tick finds no frame";
    EXPECT_TRUE(std::filesystem::exists(report.folder + "/00000004.jpeg"));
    EXPECT_FALSE(std::filesystem::exists(report.folder + "/00000005.jpeg"));
}

TEST_F(FilmedStorm, AReplayRunsForTheVideosDuration) {
    // Two seconds at 30 frames a second, taken at the ticks' 41 ms: about
    // 49 ticks, some lightning frames falling between two of them.
    SessionOptions options = Options("video:");
    options.sound = false;  // a beep holds the thread, and ticks with it
    const SessionReport report = RunScriptedSession(options);
    EXPECT_GE(report.frames, 2000 / 41 - 2);
    EXPECT_LE(report.frames, 2000 / 41 + 2);
    EXPECT_LE(report.photos, static_cast<int>(kLightning.size()));
    EXPECT_GE(report.photos, 1);
}

TEST(UntilEnd, IsRefusedForACameraThatNeverEnds) {
    SessionOptions options;
    options.camera = "storm:32x24";
    options.until_end = true;
    EXPECT_THROW(RunScriptedSession(options), SessionSetupError);
}

}  // namespace
