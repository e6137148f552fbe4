// The real fulgrenix-scan over filmed storms made here: a dim noisy night
// with flashes of one, two and six frames, strong and faint, over the whole
// sky and in one corner; a slow dusk; a pan over a street light. On the
// codecs and containers phones and cameras write, turned and not.

#include "support/csv_file.h"
#include "support/program_run.h"
#include "support/video_writer.h"

#include "platform/host/files.h"
#include "platform/host/image_files.h"
#include "tools/scan/moment_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// 300 frames at 25 a second. The last frame starts at 299 × 0.04 = 11.96 s, the duration the
// summary must print.
constexpr int kFrames = 300, kRate = 25;  // twelve seconds
// The stored picture is always 320x180. Turned films are drawn upright at 180x320 and turned into
// that shape by Stored.
constexpr int kLong = 320, kShort = 180;
const char* const kFilmed = "2026-07-14T21:03:11.000000Z";

// What the flashes add to the sky, frame by frame: over the whole picture or
// in its lower right third.
struct Flash {
    // frame is a frame index. whole is added to every pixel of that frame, and corner only to the
    // lower right third, as Scene applies them.
    int frame;
    int whole;
    int corner;
};
const Flash kFlashes[] = {
    {30, 150, 0},                                                                         // strong, one frame
    {62, 14, 0},  {63, 12, 0},                                                            // faint, two frames
    {95, 0, 200}, {96, 0, 240}, {97, 0, 170}, {98, 0, 220}, {99, 0, 150}, {100, 0, 110},  // corner, six frames
    {230, 60, 0},                                                                         // over the dusk
};
// The frames of each event in report order; the event number is the position plus 1.
const std::vector<std::set<int>> kEvents = {{30}, {62, 63}, {95, 96, 97, 98, 99, 100}, {230}};
// The brightest frame of each event: 62 (14 beats 63's 12) and 96 (corner 240 is the most of
// frames 95 to 100).
const std::vector<int> kPeaks = {30, 62, 96, 230};

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// The upright picture a viewer sees at frame i.
host::Frame Scene(int i, int width, int height) {
    host::Frame f{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    // Dusk rises linearly from 0 at frame 150 to 30 by frame 300, so frame 225 adds 15.
    const double dusk = i >= 150 ? 30.0 * (i - 150) / 150 : 0;  // 2 % a second
    int whole = 0, corner = 0;
    for (const Flash& flash : kFlashes)
        if (flash.frame == i) whole = flash.whole, corner = flash.corner;
    // The street light crosses the picture from frame 120 on.
    const double light_x = -40 + (i - 120) * (width + 80.0) / 180, light_y = height * 0.6;
    // The seed depends on i + 1, so each frame's noise differs from the others but is the same for
    // that frame on every run.
    std::uint32_t grain = 2654435761u * static_cast<std::uint32_t>(i + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // One linear congruential step per pixel. The state's top four bits (0 to 15) less 8
            // give noise from -8 to 7 in the next line.
            grain = grain * 1664525u + 1013904223u;
            double v = 20 + dusk + static_cast<int>(grain >> 28) - 8 + whole;
            // The lower right third is where x and y are both past two thirds of the picture.
            if (x >= width * 2 / 3 && y >= height * 2 / 3) v += corner;
            if (i >= 120) {
                const double d2 = (x - light_x) * (x - light_x) + (y - light_y) * (y - light_y);
                // A Gaussian spot with a 12-pixel spread, adding 180 at its centre and fading with
                // the squared distance.
                v += 180 * std::exp(-d2 / (2 * 12.0 * 12.0));
            }
            std::uint8_t* p = f.bgr.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            // Green carries v itself, blue is 6 higher and red 4 lower. MeanLuma reads green.
            p[0] = Clamp(static_cast<int>(v) + 6), p[1] = Clamp(static_cast<int>(v)),
            p[2] = Clamp(static_cast<int>(v) - 4);
        }
    return f;
}

// The picture as stored in a file that says to turn it `clockwise` degrees.
host::Frame Stored(const host::Frame& upright, int clockwise) {
    // Worked through: 0 gives 0 turns, 90 gives 3, 180 gives 2, 270 gives 1. Three clockwise
    // quarter turns undo one clockwise 90.
    const int turns = (360 - clockwise) / 90 % 4;  // counter-clockwise undoes it
    host::Frame f = upright;
    for (int t = 0; t < turns; ++t) {
        // Width and height swap with every quarter turn.
        host::Frame r{f.height, f.width, std::vector<std::uint8_t>(f.bgr.size())};
        // One clockwise quarter turn: (x, y) goes to (height-1-y, x).
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                std::copy_n(f.bgr.data() + (static_cast<std::size_t>(y) * f.width + x) * 3, 3,
                            r.bgr.data() + (static_cast<std::size_t>(x) * r.width + (f.height - 1 - y)) * 3);
        f = std::move(r);
    }
    return f;
}

struct Film {
    const char* name;
    const char* encoder;
    const char* file;
    int clockwise;
    bool carries_time;  // AVI has no creation time FFmpeg reads back
    // Makes gtest print only the film's name when it shows a parameter.
    friend void PrintTo(const Film& f, std::ostream* os) { *os << f.name; }
};

struct ReportRow {
    std::vector<std::string> cells;
};

// Runs the command through the shell and returns everything it printed on standard output. The
// result is empty if popen fails.
std::string Shell(const std::string& command) {
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

// Mean of the green channel over the half-open rectangle x0 ≤ x < x1, y0 ≤ y < y1.
double MeanLuma(const host::Frame& f, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += f.bgr[(static_cast<std::size_t>(y) * f.width + x) * 3 + 1];
    return sum / ((x1 - x0) * (y1 - y0));
}

class FilmedStorm : public ::testing::TestWithParam<Film> {
protected:
    FilmedStorm() : folder_(host::make_temp_folder("fulgrenix-scan-")) {}
    ~FilmedStorm() override { host::remove_tree(folder_); }
    std::string folder_;
};

TEST_P(FilmedStorm, EveryFlashIsOneEventWithItsFramesSavedAndNamed) {
    const Film& film = GetParam();
    // Films whose encoder HasEncoder reports missing are skipped, not failed.
    if (!testing_support::HasEncoder(film.encoder)) GTEST_SKIP() << "no " << film.encoder << " encoder";
    const bool sideways = film.clockwise % 180 != 0;
    // Size of the upright picture: turned by 90 or 270, the stored 320x180 frame shows as 180x320.
    const int width = sideways ? kShort : kLong, height = sideways ? kLong : kShort;  // upright

    testing_support::VideoSpec spec;
    spec.encoder = film.encoder;
    spec.width = kLong;
    spec.height = kShort;
    spec.frame_count = kFrames;
    spec.rate_num = kRate;
    // The file is marked to be turned, and the frames written are Stored versions of the upright
    // Scene, so turning them back gives Scene.
    spec.rotate_clockwise = film.clockwise;
    spec.quantiser = 0;
    spec.metadata["creation_time"] = kFilmed;
    const std::string encoder = film.encoder;
    // Per-encoder settings. MJPEG keeps its own quantiser instead of 0.
    if (encoder == "libx264") spec.options = {{"preset", "veryfast"}, {"crf", "20"}};
    if (encoder == "libx265")
        spec.options = {{"preset", "ultrafast"}, {"crf", "22"}, {"x265-params", "log-level=none"}};
    if (encoder == "libvpx-vp9")
        spec.options = {{"deadline", "realtime"}, {"cpu-used", "8"}, {"crf", "24"}, {"b", "0"}};
    if (encoder == "mjpeg") spec.quantiser = 4;
    const std::string video = folder_ + "/" + film.file;
    testing_support::WriteVideo(video, spec, [&](int i) { return Stored(Scene(i, width, height), film.clockwise); });

    const auto run = testing_support::RunProgram(FULGRENIX_SCAN_BINARY, {video}, folder_);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string out_folder = folder_ + "/storm-lightning";
    // 300 frames spanning 11.960 s.
    EXPECT_NE(run.out.find("frames: 300 over 11.960 s"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("events: 4\n"), std::string::npos) << run.out;
    // 10 saved frames = 1 + 2 + 6 + 1, every frame of the four events.
    EXPECT_NE(run.out.find("saved frames: 10\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("folder: " + out_folder), std::string::npos) << run.out;
    if (film.clockwise) {
        EXPECT_NE(run.out.find("turned " + std::to_string(film.clockwise)), std::string::npos) << run.out;
    }
    // Rows as the file stores them: a turned film's upright columns.
    EXPECT_NE(run.out.find(std::string("measured: whole frame, one ") + (sideways ? "column" : "row") +
                           " in 4 (25 % of its pixels)\n"),
              std::string::npos)
        << run.out;

    // The report: a row per frame, its events, peaks and photos those filmed.
    const auto rows = testing_support::ReadCsv(out_folder + "/report.csv");
    // One heading plus one row per frame.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFrames + 1));
    EXPECT_EQ(rows[0], (std::vector<std::string>{"frame", "time", "level", "sky", "jump", "event", "peak", "saved"}));
    std::set<std::string> expected_photos;
    for (int i = 0; i < kFrames; ++i) {
        const auto& r = rows[static_cast<std::size_t>(i + 1)];
        ASSERT_EQ(r.size(), 8u) << "frame " << i;
        EXPECT_EQ(r[0], std::to_string(i));
        char time[16];
        // Each frame's time is 0.04 s after the one before.
        std::snprintf(time, sizeof time, "%.3f", i * 0.04);
        EXPECT_EQ(r[1], time);
        std::string event;
        for (std::size_t e = 0; e < kEvents.size(); ++e)
            if (kEvents[e].count(i)) event = std::to_string(e + 1);
        EXPECT_EQ(r[5], event) << "frame " << i << " jump " << r[4];
        const bool peak = std::find(kPeaks.begin(), kPeaks.end(), i) != kPeaks.end();
        EXPECT_EQ(r[6], peak ? "1" : "") << "frame " << i;
        // Only frames in an event have a photo. frame_file_name takes microseconds, 40000 a frame,
        // so frame 30 gives 1 200 000 and the 01.200s checked below.
        const std::string photo = event.empty() ? "" : scan::frame_file_name("storm", i * 40000LL, i);
        EXPECT_EQ(r[7], photo) << "frame " << i;
        if (!photo.empty()) expected_photos.insert(photo);
    }
    EXPECT_TRUE(expected_photos.count("storm-00h00m01.200s-f000030.jpeg"));

    std::set<std::string> photos, others;
    // Splits the folder's files into JPEG photos and everything else.
    for (const auto& entry : fs::directory_iterator(out_folder)) {
        const std::string name = entry.path().filename().string();
        (entry.path().extension() == ".jpeg" ? photos : others).insert(name);
    }
    EXPECT_EQ(photos, expected_photos);
    // Nothing but the report and the two PNGs may sit beside the photos.
    EXPECT_EQ(others, (std::set<std::string>{"report.csv", "levels.png", "contact.png"}));

    // The photos: the whole upright frame, the corner flash in its corner,
    // the moment it was filmed.
    for (const std::string& name : photos) {
        // Every photo must come out upright at the viewer's size, whatever turn the file carried.
        const host::Frame photo = host::read_image_file(out_folder + "/" + name);
        EXPECT_EQ(photo.width, width) << name;
        EXPECT_EQ(photo.height, height) << name;
    }
    const host::Frame corner =
        host::read_image_file(out_folder + "/" + scan::frame_file_name("storm", 96 * 40000LL, 96));
    // Frame 96's lower right quarter lies inside the lower right third that got +240. The upper
    // left quarter got nothing, so it must be more than 150 darker.
    EXPECT_GT(MeanLuma(corner, width * 3 / 4, height * 3 / 4, width, height),
              MeanLuma(corner, 0, 0, width / 4, height / 4) + 150);
    const std::string exif =
        Shell("identify -format '%[EXIF:DateTimeOriginal]|%[EXIF:SubSecTimeOriginal]|%[EXIF:OffsetTimeOriginal]' '" +
              out_folder + "/storm-00h00m09.200s-f000230.jpeg' 2>/dev/null");
    EXPECT_EQ(exif, film.carries_time ? "2026:07:14 21:03:20|200|+00:00" : "||");

    const host::Frame levels = host::read_image_file(out_folder + "/levels.png");
    EXPECT_EQ(levels.width, 1280);
    const host::Frame contact = host::read_image_file(out_folder + "/contact.png");
    // 12 + 4 × (256 + 12) = 1084: a 12-pixel margin, then four 256-wide tiles each followed by a
    // 12-pixel gap.
    EXPECT_EQ(contact.width, 12 + 4 * (256 + 12)) << "one tile per event";

    // Watching only the upper left, the corner flash is not seen.
    const auto part =
        testing_support::RunProgram(FULGRENIX_SCAN_BINARY,
                                    {"--region", "0,0," + std::to_string(width / 2) + "," + std::to_string(height / 2),
                                     "-o", folder_ + "/part", video},
                                    folder_);
    ASSERT_EQ(part.status, 0) << part.err;
    // The corner flash lies wholly outside that quarter, so only the three other events remain.
    EXPECT_NE(part.out.find("events: 3\n"), std::string::npos) << part.out;
    EXPECT_NE(part.out.find("(25 % of the frame)"), std::string::npos) << part.out;
}

// Test names come from Film.name, and the films cover each turn of 0, 90, 180 and 270.
INSTANTIATE_TEST_SUITE_P(Films, FilmedStorm,
                         ::testing::Values(Film{"H264InMp4", "libx264", "storm.mp4", 0, true},
                                           Film{"H264InMp4Turned", "libx264", "storm.mp4", 90, true},
                                           Film{"HevcInMov", "libx265", "storm.mov", 0, true},
                                           Film{"HevcInMovTurned", "libx265", "storm.mov", 270, true},
                                           Film{"Vp9InWebm", "libvpx-vp9", "storm.webm", 0, true},
                                           Film{"Vp9InMp4Turned", "libvpx-vp9", "storm.mp4", 180, true},
                                           Film{"MjpegInAvi", "mjpeg", "storm.avi", 0, false},
                                           Film{"MjpegInMovTurned", "mjpeg", "storm.mov", 90, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
