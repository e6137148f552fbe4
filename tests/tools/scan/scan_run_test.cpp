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

#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::RunProgram;

namespace {

// Each test gets a fresh temporary folder from the constructor, and the destructor removes it with
// everything in it. Every video, report folder and pipe the tests make lives there.
class ScanRun : public ::testing::Test {
protected:
    ScanRun() : folder_(host::make_temp_folder("fulgrenix-scan-run-")) {}
    ~ScanRun() override { host::remove_tree(folder_); }

    // A dim sky with a flash at frame 5 (and every 40 frames after it).
    std::string Film(const std::string& name, int frames, const std::string& encoder = "mjpeg", int width = 160,
                     int height = 96) {
        testing_support::VideoSpec spec;
        spec.encoder = encoder;
        spec.width = width;
        spec.height = height;
        spec.frame_count = frames;
        spec.quantiser = encoder == "mjpeg" ? 4 : 0;
        if (encoder == "libx264") spec.options = {{"preset", "ultrafast"}};
        const std::string path = folder_ + "/" + name;
        testing_support::WriteVideo(path, spec, [&](int i) {
            host::Frame f{spec.width, spec.height, {}};
            // Every pixel gets one grey value: 200 on frames where i % 40 == 5 and 24 on all
            // others. A 90-frame film therefore flashes at frames 5, 45 and 85.
            f.bgr.assign(static_cast<std::size_t>(spec.width) * spec.height * 3, i % 40 == 5 ? 200 : 24);
            return f;
        });
        return path;
    }
    // Counts a report's lines, less one for its heading. A file that is empty or cannot be opened
    // gives -1, so a missing report never passes as a count of 0.
    int ReportRows(const std::string& path) {
        std::ifstream in(path);
        int rows = -1;  // the heading
        for (std::string line; std::getline(in, line);) ++rows;
        return rows;
    }
    std::string folder_;
};

// One wrong call: a label for failure messages, a builder of its arguments from the temporary
// folder and the good video, and a piece of text the error must contain.
struct BadCall {
    const char* name;
    std::function<std::vector<std::string>(const std::string& folder, const std::string& good)> args;
    const char* says;
};

TEST_F(ScanRun, ClearErrorsEndWithStatusTwo) {
    const std::string good = Film("good.avi", 10);
    // One file has a video's extension but holds text. The other is a plain file that a later call
    // names as a parent folder, so the output folder cannot be made under it.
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
         "unrecognized option '--frobnicate'"},
        {"no video",
         [](auto&, auto&) {
             return std::vector<std::string>{"-t", "3"};
         },
         "no video given"},
        {"region outside",
         [](auto&, auto& g) {
             // The message must quote the good video's picture size, 160x96 from Film's defaults.
             return std::vector<std::string>{"--region", "100,0,100,10", g};
         },
         "lies outside the 160x96 picture"},
    };
    // Every wrong call must end with status 2, name the program at the start of its error and
    // include its own text.
    for (const BadCall& c : calls) {
        const auto run = RunProgram(FULGRENIX_SCAN_BINARY, c.args(folder_, good), folder_);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.err.find("fulgrenix-scan: "), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    }
    // Output folders are the video's stem plus "-lightning", so none.mp4 would have made
    // none-lightning.
    EXPECT_FALSE(fs::exists(folder_ + "/none-lightning")) << "no folder for a video that does not open";
    // --help alone succeeds, unlike every call above.
    EXPECT_EQ(RunProgram(FULGRENIX_SCAN_BINARY, {"--help"}, folder_).status, 0);
}

TEST_F(ScanRun, SeveralVideosEachGetTheirFolderAndSummaryEvenWhenOneFails) {
    const std::string a = Film("a.avi", 50), b = Film("b.avi", 90);
    // The missing video sits between two good ones, so b is only scanned if the program goes on
    // past a failure. The exit status still reports that failure.
    const auto run = RunProgram(FULGRENIX_SCAN_BINARY, {a, folder_ + "/missing.avi", b}, folder_);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("missing.avi"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(a + ": mjpeg 160x96\n  frames: 50 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(b + ": mjpeg 160x96\n  frames: 90 "), std::string::npos) << run.out;
    EXPECT_EQ(ReportRows(folder_ + "/a-lightning/report.csv"), 50);
    EXPECT_EQ(ReportRows(folder_ + "/b-lightning/report.csv"), 90);
    // b flashes at frames 5, 45 and 85. The name carries 3.400 s for frame 85, that is 40 ms a
    // frame.
    EXPECT_TRUE(fs::exists(folder_ + "/b-lightning/b-00h00m03.400s-f000085.jpeg"));
}

TEST_F(ScanRun, ACutVideoGivesWhatDecodedAndSaysWhereItStopped) {
    const std::string whole = Film("cut.avi", 100);
    // Halving the file's length cuts the stream midway. The bounds of 30 to 70 rows out of 100
    // allow for where decoding loses track. The status stays 0 because the frames before the cut
    // are still reported.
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
    // The video is named twice, so a Ctrl-C that ended only the current video would let the second
    // copy begin.
    testing_support::RunningProgram scan(FULGRENIX_SCAN_BINARY, {"--threshold", "5", video, video}, folder_);
    // The scan has begun once its first flash is written (under a staging
    // name until the scan ends).
    const std::string out = folder_ + "/long-lightning";
    const auto staged = [&] {
        std::error_code error;
        // With an error_code the iterator neither throws nor lists anything while the folder does
        // not yet exist, so staged() is false until the scan makes it.
        for (const auto& entry : fs::directory_iterator(out, error))
            if (host::is_staging_name(entry.path().filename().string())) return true;
        return false;
    };
    // Polls every millisecond for up to 60 s. If no staged file ever shows, SIGINT is sent anyway
    // and the checks below fail on what was reported.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!staged() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scan.signal(SIGINT);
    const auto run = scan.wait();
    // 130 is 128 plus SIGINT's number, 2, the usual status for a run ended by that signal.
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.out.find("(stopped by Ctrl-C)"), std::string::npos) << run.out;
    // Searches for the video's heading again, starting one past its first occurrence. Finding none
    // means the second copy was never begun.
    EXPECT_EQ(run.out.find(video + ":", run.out.find(video + ":") + 1), std::string::npos)
        << "the second video is not begun";
    const int rows = ReportRows(folder_ + "/long-lightning/report.csv");
    // More than 5 rows means the scan got past the first flash at frame 5. Fewer than 3000 means
    // it was cut short.
    EXPECT_GT(rows, 5);
    EXPECT_LT(rows, kFrames);
    EXPECT_NE(run.out.find("frames: " + std::to_string(rows) + " "), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(folder_ + "/long-lightning/contact.png"));
    // Every file written under a staging name must have been renamed by the time the program
    // exits.
    EXPECT_FALSE(staged()) << "nothing left unnamed";
}

TEST_F(ScanRun, ANamedPipeIsReadAsItComesAndCtrlCEndsTheWaitForIt) {
    const std::string video = Film("piped.ts", 50, "libx264"), pipe = folder_ + "/pipe.ts";
    // The named pipe is readable and writable by its owner only.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    {
        // Nobody writes: the wait ends at Ctrl-C.
        testing_support::RunningProgram scan(FULGRENIX_SCAN_BINARY, {"-q", pipe}, folder_);
        // Gives the program time to start and block in that open before the signal arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        scan.signal(SIGINT);
        const auto run = scan.wait();
        EXPECT_EQ(run.status, 130) << run.err;
    }
    // A writer that comes later and writes the whole video.
    const auto run = RunProgram(
        "/bin/sh",
        {"-c", "(sleep 0.3; cat \"$1\" > \"$2\") & exec \"$3\" -q \"$2\"", "sh", video, pipe, FULGRENIX_SCAN_BINARY},
        folder_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReportRows(folder_ + "/pipe-lightning/report.csv"), 50);
}

TEST_F(ScanRun, NamesWithAColonAreFilesNotAddresses) {
    // What cameras name their files, and names that look like FFmpeg's
    // protocols; "file:y.avi" beside a y.avi of other length.
    Film("y.avi", 20);
    // Each case is a file name and the frame count its own video is written with.
    const struct {
        const char* name;
        int frames;
    } cases[] = {{"2024-06-01T22:10:00.avi", 30}, {"concat:x.avi", 40}, {"file:y.avi", 50}};
    for (const auto& c : cases) {
        Film(c.name, c.frames);
        // Given as a bare name, as a user in that folder types it.
        const auto run = RunProgram(
            "/bin/sh", {"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", folder_, FULGRENIX_SCAN_BINARY, "-q", c.name},
            folder_);
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
        // stem() drops only the last extension, so concat:x.avi reports into concat:x-lightning.
        const std::string stem = fs::path(c.name).stem().string();
        EXPECT_EQ(ReportRows(folder_ + "/" + stem + "-lightning/report.csv"), c.frames) << c.name;
    }
}

TEST_F(ScanRun, APictureThatChangesSizeIsStillMeasured) {
    // Two recordings one after the other in one stream, the second smaller
    // and with its own flashes; its times start again from where the first
    // one's did.
    const std::string first = Film("first.ts", 60, "libx264"), second = Film("second.ts", 60, "libx264", 128, 72);
    // MPEG-TS streams are joined by appending one file's bytes after the other's.
    const std::string joined = folder_ + "/joined.ts";
    {
        std::ofstream out(joined, std::ios::binary);
        // rdbuf() copies each whole file in. The enclosing block closes the output before the scan
        // reads it.
        for (const std::string& part : {first, second}) out << std::ifstream(part, std::ios::binary).rdbuf();
    }
    const auto run = RunProgram(FULGRENIX_SCAN_BINARY, {"--threshold", "5", joined}, folder_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("breaks after"), std::string::npos) << "every frame was scanned: " << run.out;
    // The flashes at frames 5 and 45 of each part: those of the second part
    // are found at its own size.
    std::ifstream report(folder_ + "/joined-lightning/report.csv");
    std::string line;
    std::getline(report, line);
    int rows = 0;
    std::vector<int> saved;
    while (std::getline(report, line)) {
        // The saved cell is the last column, so a row without a photo ends in a comma. rows counts
        // from 0 after the heading, so each entry pushed is a frame number.
        if (line.back() != ',') saved.push_back(rows);
        ++rows;
    }
    EXPECT_EQ(rows, 120);
    // Each 60-frame part flashes at its frames 5 and 45, which gives 5 and 45, then 60 + 5 = 65
    // and 60 + 45 = 105.
    EXPECT_EQ(saved, (std::vector<int>{5, 45, 65, 105}));
}

}  // namespace
