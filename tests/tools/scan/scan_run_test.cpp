// How fulgrenix-scan behaves as a program: its errors and exit status,
// several videos in one call, a cut video, Ctrl-C.

#include "support/program_run.h"
#include "support/video_writer.h"

#include "platform/host/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using testing_support::RunProgram;

namespace {

class ScanRun : public ::testing::Test {
protected:
    ScanRun() : folder_(host::make_temp_folder("fulgrenix-scan-run-")) {}
    ~ScanRun() override { host::remove_tree(folder_); }

    // A dim sky with a flash at frame 5 (and every 40 frames after it).
    std::string Film(const std::string& name, int frames, const std::string& encoder = "mjpeg") {
        testing_support::VideoSpec spec;
        spec.encoder = encoder;
        spec.width = 160;
        spec.height = 96;
        spec.frame_count = frames;
        spec.quantiser = encoder == "mjpeg" ? 4 : 0;
        if (encoder == "libx264") spec.options = {{"preset", "ultrafast"}};
        const std::string path = folder_ + "/" + name;
        testing_support::WriteVideo(path, spec, [&](int i) {
            host::Frame f{spec.width, spec.height, {}};
            f.bgr.assign(static_cast<std::size_t>(spec.width) * spec.height * 3, i % 40 == 5 ? 200 : 24);
            return f;
        });
        return path;
    }
    int ReportRows(const std::string& path) {
        std::ifstream in(path);
        int rows = -1;  // the heading
        for (std::string line; std::getline(in, line);) ++rows;
        return rows;
    }
    std::string folder_;
};

struct BadCall {
    const char* name;
    std::function<std::vector<std::string>(const std::string& folder, const std::string& good)> args;
    const char* says;
};

TEST_F(ScanRun, ClearErrorsEndWithStatusTwo) {
    const std::string good = Film("good.avi", 10);
    std::ofstream(folder_ + "/notes.mp4") << "not a video at all\n";
    std::ofstream(folder_ + "/plain-file") << "x";
    const BadCall calls[] = {
        {"missing file", [](auto& f, auto&) { return std::vector<std::string>{f + "/none.mp4"}; },
         "none.mp4: cannot open"},
        {"not a video", [](auto& f, auto&) { return std::vector<std::string>{f + "/notes.mp4"}; }, "notes.mp4: "},
        {"unwritable folder",
         [](auto& f, auto& g) {
             return std::vector<std::string>{"-o", f + "/plain-file/out", g};
         },
         "cannot make the folder"},
        {"unknown option",
         [](auto&, auto& g) {
             return std::vector<std::string>{"--frobnicate", g};
         },
         "unknown option --frobnicate"},
        {"no video",
         [](auto&, auto&) {
             return std::vector<std::string>{"-t", "3"};
         },
         "no video given"},
        {"region outside",
         [](auto&, auto& g) {
             return std::vector<std::string>{"--region", "100,0,100,10", g};
         },
         "lies outside the 160x96 picture"},
    };
    for (const BadCall& c : calls) {
        const auto run = RunProgram(FULGRENIX_SCAN_BINARY, c.args(folder_, good), folder_);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.err.find("fulgrenix-scan: "), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    }
    EXPECT_FALSE(fs::exists(folder_ + "/none-lightning")) << "no folder for a video that does not open";
    EXPECT_EQ(RunProgram(FULGRENIX_SCAN_BINARY, {"--help"}, folder_).status, 0);
}

TEST_F(ScanRun, SeveralVideosEachGetTheirFolderAndSummaryEvenWhenOneFails) {
    const std::string a = Film("a.avi", 50), b = Film("b.avi", 90);
    const auto run = RunProgram(FULGRENIX_SCAN_BINARY, {a, folder_ + "/missing.avi", b}, folder_);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("missing.avi"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(a + ": mjpeg 160x96\n  frames: 50 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(b + ": mjpeg 160x96\n  frames: 90 "), std::string::npos) << run.out;
    EXPECT_EQ(ReportRows(folder_ + "/a-lightning/report.csv"), 50);
    EXPECT_EQ(ReportRows(folder_ + "/b-lightning/report.csv"), 90);
    EXPECT_TRUE(fs::exists(folder_ + "/b-lightning/b-00h00m03.400s-f000085.jpeg"));
}

TEST_F(ScanRun, ACutVideoGivesWhatDecodedAndSaysWhereItStopped) {
    const std::string whole = Film("cut.avi", 100);
    fs::resize_file(whole, fs::file_size(whole) / 2);
    const auto run = RunProgram(FULGRENIX_SCAN_BINARY, {whole}, folder_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("stopped: the video breaks after "), std::string::npos) << run.out;
    const int rows = ReportRows(folder_ + "/cut-lightning/report.csv");
    EXPECT_GT(rows, 30);
    EXPECT_LT(rows, 70);
    EXPECT_NE(run.out.find("frames: " + std::to_string(rows) + " "), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(folder_ + "/cut-lightning/levels.png"));
}

TEST_F(ScanRun, CtrlCEndsWithWhatWasFoundAndItsReport) {
    constexpr int kFrames = 3000;  // two minutes: far longer than a signal takes to land
    const std::string video = Film("long.mp4", kFrames, "libx264");
    testing_support::RunningProgram scan(FULGRENIX_SCAN_BINARY, {"--threshold", "5", video, video}, folder_);
    // The scan has begun once its first flash is saved.
    const std::string first = folder_ + "/long-lightning/long-00h00m00.200s-f000005.jpeg";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(first) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scan.signal(SIGINT);
    const auto run = scan.wait();
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.out.find("(stopped by Ctrl-C)"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(video + ":", run.out.find(video + ":") + 1), std::string::npos)
        << "the second video is not begun";
    const int rows = ReportRows(folder_ + "/long-lightning/report.csv");
    EXPECT_GT(rows, 5);
    EXPECT_LT(rows, kFrames);
    EXPECT_NE(run.out.find("frames: " + std::to_string(rows) + " "), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(folder_ + "/long-lightning/contact.png"));
    EXPECT_FALSE(fs::exists(folder_ + "/long-lightning/.report.part"));
}

}  // namespace
