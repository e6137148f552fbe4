// The scanner's folder as safe as the program's: every result whole or
// absent, old results replaced only by complete new ones, no link in the
// folder followed, nothing shared between scans, SIGTERM as Ctrl-C.

#include "support/jpeg_check.h"
#include "support/program_run.h"
#include "support/video_writer.h"

#include "platform/host/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <thread>

#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::RunProgram;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report's rows (heading left out) and the photos it names.
struct Report {
    std::vector<std::string> rows;
    std::set<std::string> photos;
};

Report ReadReport(const std::string& path) {
    Report r;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        r.rows.push_back(line);
        const std::string saved = line.substr(line.find_last_of(',') + 1);
        if (!saved.empty()) r.photos.insert(saved);
    }
    return r;
}

std::set<std::string> Jpegs(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".jpeg") names.insert(entry.path().filename().string());
    return names;
}

bool AnyStaging(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (host::is_staging_name(entry.path().filename().string())) return true;
    return false;
}

class ScanOutputs : public ::testing::Test {
protected:
    ScanOutputs() : folder_(host::make_temp_folder("fulgrenix-scan-outputs-")) {}
    ~ScanOutputs() override { host::remove_tree(folder_); }

    // A dim sky with a flash at frame 5 and every 40 frames after it;
    // `noisy` pictures make large photos.
    std::string Film(const std::string& name, int frames, const std::string& encoder = "mjpeg", bool noisy = false) {
        testing_support::VideoSpec spec;
        spec.encoder = encoder;
        spec.width = 160;
        spec.height = 96;
        spec.frame_count = frames;
        spec.quantiser = encoder == "mjpeg" ? 4 : 0;
        if (encoder == "libx264") spec.options = {{"preset", "ultrafast"}};
        const std::string path = folder_ + "/" + name;
        std::mt19937 random(7);
        testing_support::WriteVideo(path, spec, [&](int i) {
            host::Frame f{spec.width, spec.height, {}};
            f.bgr.assign(static_cast<std::size_t>(spec.width) * spec.height * 3, i % 40 == 5 ? 200 : 24);
            if (noisy)
                for (auto& b : f.bgr) b = static_cast<std::uint8_t>(b / 2 + random() % 100);
            return f;
        });
        return path;
    }
    testing_support::ProgramResult Scan(const std::vector<std::string>& args) {
        return RunProgram(FULGRENIX_SCAN_BINARY, args, folder_);
    }
    std::string folder_;
};

TEST_F(ScanOutputs, LinksPlantedInTheFolderAreNeverFollowed) {
    const std::string video = Film("storm.avi", 50);
    const std::string out = folder_ + "/out", victim = folder_ + "/victim";
    fs::create_directories(out);
    std::ofstream(victim) << "precious";
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    // Every name the scan writes, and those earlier versions wrote through.
    const char* names[] = {"report.csv",   "levels.png",           "contact.png", "storm-00h00m00.200s-f000005.jpeg",
                           ".report.part", ".fulgrenix-scan-probe"};
    for (const char* name : names) fs::create_symlink(victim, out + "/" + name);
    // And a link to a file that is not there yet, which must not be made.
    fs::create_symlink(folder_ + "/made-through-link", out + "/storm-00h00m01.800s-f000045.jpeg");
    const auto run = Scan({"--threshold", "5", "-o", out, video});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read(victim), "precious");
    EXPECT_FALSE(fs::exists(folder_ + "/made-through-link"));
    for (const char* name : {"report.csv", "levels.png", "contact.png", "storm-00h00m00.200s-f000005.jpeg",
                             "storm-00h00m01.800s-f000045.jpeg"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/" + name))) << name << " is the scan's own";
    }
    EXPECT_EQ(ReadReport(out + "/report.csv").rows.size(), 50u);
}

TEST_F(ScanOutputs, AFolderLinkOfAnotherUserIsNotFollowed) {
    const std::string video = Film("storm.avi", 20), target = folder_ + "/elsewhere";
    fs::create_directories(target);
    const std::string own = folder_ + "/own", planted = folder_ + "/planted";
    fs::create_symlink(target, own);
    fs::create_symlink(target, planted);
    if (::lchown(planted.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a link to another user needs the right to: " << std::strerror(errno);
    const auto refused = Scan({"-o", planted, video});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("is a link another user made"), std::string::npos) << refused.err;
    EXPECT_TRUE(fs::is_empty(target));
    // The user's own link is the user's choice.
    ASSERT_EQ(Scan({"-o", own, video}).status, 0);
    EXPECT_TRUE(fs::exists(target + "/report.csv"));
}

TEST_F(ScanOutputs, TwoScansIntoOneFolderKeepTheirRowsApart) {
    const std::string a = Film("a.avi", 300), b = Film("b.avi", 200);
    const std::string out = folder_ + "/shared";
    fs::create_directories(folder_ + "/run-a");
    fs::create_directories(folder_ + "/run-b");
    testing_support::RunningProgram first(FULGRENIX_SCAN_BINARY, {"-o", out, a}, folder_ + "/run-a");
    testing_support::RunningProgram second(FULGRENIX_SCAN_BINARY, {"-o", out, b}, folder_ + "/run-b");
    const auto ra = first.wait(), rb = second.wait();
    ASSERT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    // One scan's report, all of it: its frames counted from 0, each once.
    const Report report = ReadReport(out + "/report.csv");
    ASSERT_TRUE(report.rows.size() == 300 || report.rows.size() == 200) << report.rows.size();
    for (std::size_t i = 0; i < report.rows.size(); ++i)
        ASSERT_EQ(report.rows[i].substr(0, report.rows[i].find(',')), std::to_string(i)) << "row " << i;
    for (const std::string& photo : report.photos) EXPECT_TRUE(fs::exists(out + "/" + photo)) << photo;
    EXPECT_FALSE(AnyStaging(out));
}

TEST_F(ScanOutputs, VideosOfOneStemGetFoldersOfTheirOwn) {
    const std::string avi = Film("storm.avi", 50), mkv = Film("storm.mkv", 90, "mpeg4");
    const auto run = Scan({"--threshold", "5", avi, mkv});
    ASSERT_EQ(run.status, 0) << run.err;
    const struct {
        std::string folder;
        std::size_t rows, photos;
    } expected[] = {{folder_ + "/storm.avi-lightning", 50, 2}, {folder_ + "/storm.mkv-lightning", 90, 3}};
    for (const auto& e : expected) {
        const Report report = ReadReport(e.folder + "/report.csv");
        EXPECT_EQ(report.rows.size(), e.rows) << e.folder;
        EXPECT_EQ(report.photos.size(), e.photos) << e.folder;
        EXPECT_EQ(Jpegs(e.folder), report.photos) << e.folder;
        EXPECT_NE(run.out.find("folder: " + e.folder + "\n"), std::string::npos) << run.out;
    }
    // A video alone keeps the short name.
    ASSERT_EQ(Scan({avi}).status, 0);
    EXPECT_TRUE(fs::exists(folder_ + "/storm-lightning/report.csv"));
}

TEST_F(ScanOutputs, ANewScanReplacesTheFoldersResultsOnlyAndWhole) {
    const std::string a = Film("a.avi", 90), b = Film("b.avi", 50);
    const std::string out = folder_ + "/out";
    ASSERT_EQ(Scan({"--threshold", "5", "-o", out, a}).status, 0);
    const std::set<std::string> a_photos = ReadReport(out + "/report.csv").photos;
    ASSERT_EQ(a_photos.size(), 3u);
    // Files of the user's that look like photos, and one a report names
    // outside any scan's names: none is the scan's to remove.
    std::ofstream(out + "/a-00h00m09.000s-f000225.jpeg") << "mine";
    std::ofstream(out + "/notes.txt") << "mine";
    // Another video's scan into the same folder neither sweeps a's photos
    // nor leaves them under its own report: it is refused.
    const auto refused = Scan({"--threshold", "5", "-o", out, b});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("holds the results of another video"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadReport(out + "/report.csv").photos, a_photos);
    // A new scan of a itself replaces a's results, and only those.
    ASSERT_EQ(Scan({"--threshold", "9", "-o", out, a}).status, 0);
    const Report report = ReadReport(out + "/report.csv");
    EXPECT_EQ(report.rows.size(), 90u);
    std::set<std::string> left = Jpegs(out);
    EXPECT_EQ(left.erase("a-00h00m09.000s-f000225.jpeg"), 1u);
    EXPECT_EQ(left, report.photos) << "no photo of the earlier scan under the new report";
    EXPECT_TRUE(fs::exists(out + "/notes.txt"));
}

TEST_F(ScanOutputs, AKillLeavesTheEarlierResultsAsTheyWere) {
    const std::string video = Film("long.mp4", 3000, "libx264");
    // An earlier, shorter film of the same video's name.
    fs::create_directories(folder_ + "/earlier");
    const std::string earlier = Film("earlier/long.avi", 90);
    const std::string out = folder_ + "/out";
    ASSERT_EQ(Scan({"--threshold", "5", "-o", out, earlier}).status, 0);
    const std::string report = Read(out + "/report.csv"), plot = Read(out + "/levels.png");
    const std::set<std::string> photos = ReadReport(out + "/report.csv").photos;
    {
        testing_support::RunningProgram scan(FULGRENIX_SCAN_BINARY, {"--threshold", "5", "-o", out, video}, folder_);
        // Killed once it has photos of its own staged.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!AnyStaging(out) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        scan.signal(SIGKILL);
        EXPECT_EQ(scan.wait().status, 128 + SIGKILL);
    }
    EXPECT_EQ(Read(out + "/report.csv"), report);
    EXPECT_EQ(Read(out + "/levels.png"), plot);
    EXPECT_EQ(Jpegs(out), photos);
    for (const std::string& photo : photos)
        EXPECT_TRUE(testing_support::CheckJpeg([&] {
                        const std::string bytes = Read(out + "/" + photo);
                        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
                    }())
                        .whole)
            << photo;
    // What the killed scan left is cleared by the next one.
    ASSERT_EQ(Scan({"--threshold", "5", "-o", out, earlier}).status, 0);
    EXPECT_FALSE(AnyStaging(out));
}

TEST_F(ScanOutputs, SigtermEndsTheScanAsCtrlCDoesWithItsOwnStatus) {
    const std::string video = Film("long.mp4", 3000, "libx264");
    testing_support::RunningProgram scan(FULGRENIX_SCAN_BINARY, {"--threshold", "5", video, video}, folder_);
    const std::string out = folder_ + "/long-lightning";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(fs::exists(out) && AnyStaging(out)) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scan.signal(SIGTERM);
    const auto run = scan.wait();
    EXPECT_EQ(run.status, 143) << run.err;
    EXPECT_NE(run.out.find("(stopped by SIGTERM)"), std::string::npos) << run.out;
    const Report report = ReadReport(out + "/report.csv");
    EXPECT_GT(report.rows.size(), 5u);
    EXPECT_LT(report.rows.size(), 3000u);
    EXPECT_NE(run.out.find("frames: " + std::to_string(report.rows.size()) + " "), std::string::npos) << run.out;
    EXPECT_EQ(Jpegs(out), report.photos);
    EXPECT_TRUE(fs::exists(out + "/contact.png"));
    EXPECT_FALSE(AnyStaging(out));
}

// A file system too small for the results: no photo or report cut under
// its name, the earlier results as they were.
class FullDisk : public ScanOutputs {
protected:
    void SetUp() override {
        disk_ = folder_ + "/disk";
        fs::create_directories(disk_);
        if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=320k") != 0)
            GTEST_SKIP() << "mounting a small file system needs the right to: " << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
    }
    std::string disk_;
    bool mounted_ = false;
};

TEST_F(FullDisk, LeavesEveryResultWholeOrAbsent) {
    // Three films of one video's name, so that each scan may replace the
    // folder's results.
    for (const char* take : {"small", "big", "medium"}) fs::create_directories(folder_ + "/" + take);
    const std::string small = Film("small/storm.avi", 50), big = Film("big/storm.avi", 400, "mjpeg", true);
    const std::string out = disk_ + "/out";
    ASSERT_EQ(Scan({"--threshold", "5", "-o", out, small}).status, 0);
    const std::string report = Read(out + "/report.csv");
    const std::set<std::string> photos = ReadReport(out + "/report.csv").photos;
    // Nearly every frame kept: more photos than the disk holds.
    const auto run = Scan({"--threshold", "0.01", "-o", out, big});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(Read(out + "/report.csv"), report);
    EXPECT_EQ(Jpegs(out), photos);
    EXPECT_FALSE(AnyStaging(out));
    // Less and less room: wherever the scan runs out (a photo, its
    // measurements, the report, a picture), it ends whole or not at all.
    const std::string medium = Film("medium/storm.avi", 400);
    std::string failures;
    for (const int kilobytes : {96, 80, 72, 64, 56, 48, 32, 16}) {
        SCOPED_TRACE(kilobytes);
        // The disk filled, then that much room made.
        fs::remove(disk_ + "/filler");
        std::size_t filled = 0;
        {
            std::ofstream filler(disk_ + "/filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size()) && filler.flush()) filled += block.size();
        }
        const std::size_t room = static_cast<std::size_t>(kilobytes) << 10;
        fs::resize_file(disk_ + "/filler", filled > room ? filled - room : 0);
        const std::string before = Read(out + "/report.csv");
        const auto again = Scan({"--threshold", "5", "-o", out, medium});
        const Report now = ReadReport(out + "/report.csv");
        if (again.status == 0) {
            EXPECT_EQ(now.rows.size(), 400u);
        } else {
            EXPECT_EQ(again.status, 2);
            EXPECT_NE(again.err.find("No space left on device"), std::string::npos) << again.err;
            EXPECT_EQ(Read(out + "/report.csv"), before) << "the earlier report as it was";
            failures += again.err;
        }
        EXPECT_EQ(Jpegs(out), now.photos);
        for (const std::string& photo : now.photos) {
            const std::string bytes = Read(out + "/" + photo);
            EXPECT_TRUE(testing_support::CheckJpeg(std::vector<std::uint8_t>(bytes.begin(), bytes.end())).whole)
                << photo;
        }
        EXPECT_FALSE(AnyStaging(out));
    }
    // The room ran out while the report itself was written, at least once.
    EXPECT_NE(failures.find("cannot write " + out + "/report.csv"), std::string::npos) << failures;
}

}  // namespace
