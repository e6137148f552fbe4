// The scanner's parts on data small enough to reason about: its names, its
// options, the sky a frame is measured against, the threshold chosen from
// the jumps, the events, the EXIF times.

#include "tools/scan/events.h"
#include "tools/scan/exif.h"
#include "tools/scan/jump_threshold.h"
#include "tools/scan/level_trace.h"
#include "tools/scan/moment_name.h"
#include "tools/scan/options.h"
#include "tools/scan/recent_sky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

using namespace scan;

struct Named {
    std::int64_t time_us;
    std::int64_t frame;
    const char* name;
};

TEST(ScanNames, SayTheMomentToTheMillisecondAndTheFrame) {
    const Named cases[] = {
        {0, 0, "storm-00m00.000s-f000000.jpeg"},
        {12480000, 312, "storm-00m12.480s-f000312.jpeg"},
        {12480999, 312, "storm-00m12.480s-f000312.jpeg"},  // never past the frame
        {3599999000, 215999, "storm-59m59.999s-f215999.jpeg"},
        {3723040000, 1234567, "storm-1h02m03.040s-f1234567.jpeg"},
    };
    for (const Named& c : cases) {
        EXPECT_EQ(frame_file_name("storm", c.time_us, c.frame), c.name);
        EXPECT_TRUE(is_frame_file_name("storm", c.name)) << c.name;
    }
    for (const char* other : {"storm.jpeg", "storm-notes.jpeg", "storm-00m12.480s-f.jpeg", "storm-00m12.480s-f12x.jpeg",
                              "storms-00m12.480s-f000312.jpeg", "storm-00m12.480s-f000312.png", "storm--f000312.jpeg"})
        EXPECT_FALSE(is_frame_file_name("storm", other)) << other;
}

TEST(ScanOptions, ReadWhatAUserTypes) {
    const Options o = parse_options({"-t", "2.5", "--region", "10,20,300,200", "a.mp4", "--", "-b.mov"});
    EXPECT_EQ(o.videos, (std::vector<std::string>{"a.mp4", "-b.mov"}));
    ASSERT_TRUE(o.threshold);
    EXPECT_DOUBLE_EQ(*o.threshold, 2.5);
    EXPECT_EQ(o.region, (Region{10, 20, 300, 200}));
    EXPECT_FALSE(parse_options({"--threshold", "3", "--threshold", "auto", "a.mp4"}).threshold);
    EXPECT_EQ(parse_options({"-o", "out", "a.mp4"}).output, "out");
    EXPECT_TRUE(parse_options({"--help"}).help);
    // The forms every program of ours reads alike.
    EXPECT_EQ(parse_options({"--threshold=3", "a.mp4"}).threshold, 3.0);
    EXPECT_EQ(parse_options({"-t3", "a.mp4"}).threshold, 3.0);
    const Options grouped = parse_options({"-qt", "4", "a.mp4"});
    EXPECT_TRUE(grouped.quiet);
    EXPECT_EQ(grouped.threshold, 4.0);
    EXPECT_TRUE(parse_options({"-qh"}).help);
    EXPECT_EQ(parse_options({"--output=out/x", "-", "-q"}).videos, std::vector<std::string>{"-"});
    EXPECT_EQ(parse_options({"-o", std::string(255, 'n') + "/" + std::string(255, 'n'), "a.mp4"}).output->size(), 511u);
}

TEST(ScanOptions, RefuseWhatCannotBeUsed) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--threshold", "0", "a.mp4"},
        {"--threshold", "101", "a.mp4"},
        {"--threshold", "lots", "a.mp4"},
        {"--threshold", "nan", "a.mp4"},
        {"a.mp4", "--threshold"},
        {"--region", "1,2,3", "a.mp4"},
        {"--region", "1,2,0,4", "a.mp4"},
        {"--region", "-1,2,3,4", "a.mp4"},
        {"--region", "1,2,3,4,5", "a.mp4"},
        {"--output", "o", "a.mp4", "b.mp4"},
        {"--colour", "a.mp4"},
        {"--threshold=", "a.mp4"},
        {"-x", "a.mp4"},
        {"--quiet=1", "a.mp4"},
        {"a.mp4", "-o"},
        // No folder can take these names: said before the video is read.
        {"-o", std::string(256, 'n'), "a.mp4"},
        {"-o", "/tmp/" + std::string(300, 'n') + "/x", "a.mp4"},
        {"-o", std::string(4096, '/'), "a.mp4"},
    };
    for (const auto& args : bad) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        EXPECT_THROW(parse_options(args), command_line::UsageError) << line;
    }
}

// Jumps over a sky of the given shape, 25 frames a second unless said.
std::vector<double> JumpsOver(const std::function<double(int)>& level, int frames, std::int64_t frame_us = 40000) {
    RecentSky sky;
    std::vector<double> jumps;
    for (int i = 0; i < frames; ++i) jumps.push_back(level(i) - sky.expect_then_add(i * frame_us, level(i)));
    return jumps;
}

struct Sky {
    const char* name;
    std::function<double(int)> level;
};

TEST(RecentSky, FollowsSlowChangesWithoutJumps) {
    std::mt19937 noise(7);
    std::normal_distribution<double> grain(0, 0.05);
    const Sky skies[] = {
        {"still", [](int) { return 8.0; }},
        {"dusk, 3 % a second", [](int i) { return 8.0 + 0.12 * i; }},
        {"dusk that starts", [](int i) { return 8.0 + 0.1 * std::max(0, i - 100); }},
        {"noisy night", [&](int) { return 8.0 + grain(noise); }},
        {"exposure steps of a camera, 0.8 %", [](int i) { return 8.0 + 0.8 * (i / 60); }},
    };
    for (const Sky& s : skies) {
        const std::vector<double> jumps = JumpsOver(s.level, 300);
        for (std::size_t i = 0; i < jumps.size(); ++i)
            ASSERT_LT(std::fabs(jumps[i]), least_threshold) << s.name << " frame " << i;
    }
}

TEST(RecentSky, SeesEveryFrameOfAFlashOverAChangingSky) {
    const std::vector<int> flash = {120, 121, 122, 123, 124, 125};  // a fifth of a second at 30 a second
    for (const double slope : {0.0, 0.1, -0.1}) {
        const std::vector<double> jumps =
            JumpsOver([&](int i) { return 20.0 + slope * i + (i >= flash.front() && i <= flash.back() ? 5.0 : 0.0); },
                      200, 33333);
        // Over a sky that moves 3 % a second, the flash's own frames tilt
        // the medians a little; every frame still stands far out.
        for (int f : flash) {
            const double jump = jumps[static_cast<std::size_t>(f)];
            if (slope == 0.0)
                EXPECT_NEAR(jump, 5.0, 0.01) << "frame " << f;
            else
                EXPECT_GT(jump, 3.5) << "slope " << slope << " frame " << f;
        }
        EXPECT_LT(jumps[static_cast<std::size_t>(flash.front() - 1)], 0.5);
    }
}

TEST(JumpStatistics, ChooseTheThresholdFromMedianAndSpread) {
    std::mt19937 random(3);
    std::normal_distribution<double> wide(0.2, 0.5);
    JumpStatistics noisy;
    for (int i = 0; i < 5000; ++i) noisy.add(wide(random));
    for (int i = 0; i < 40; ++i) noisy.add(60);  // flashes change nothing
    EXPECT_NEAR(noisy.median(), 0.2, 0.05);
    EXPECT_NEAR(noisy.spread(), 0.5, 0.05);
    EXPECT_NEAR(noisy.threshold(), 0.2 + spreads_above * 0.5, 0.4);

    JumpStatistics still;
    for (int i = 0; i < 1000; ++i) still.add(i % 2 ? 0.01 : -0.01);
    EXPECT_DOUBLE_EQ(still.threshold(), least_threshold);
}

TEST(EventGrouper, MakesOneEventOfAFlashAndItsStrokes) {
    EventGrouper g;
    // frame, jump: a 2-frame flash, a stroke 160 ms later, then a new flash.
    const std::pair<int, double> frames[] = {{10, 0.1}, {11, 5}, {12, 9},   {13, 0.2}, {14, 0.1},
                                             {15, 0.1}, {16, 4}, {17, 0.1}, {40, 3},   {41, 0.1}};
    std::vector<int> numbers;
    for (auto [f, jump] : frames) numbers.push_back(g.add(f, f * 40000LL, 10 + jump, jump, 2.0));
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 1, 0, 0, 0, 1, 0, 2, 0}));
    ASSERT_EQ(g.events().size(), 2u);
    EXPECT_EQ(g.events()[0].peak_frame, 12);
    EXPECT_EQ(g.events()[0].frames_above, 3);
    EXPECT_EQ(g.events()[0].last_frame, 16);
    EXPECT_EQ(g.events()[1].peak_frame, 40);
}

TEST(LevelTrace, KeepsItsSizeAndEveryExtremeOverAnyLength) {
    LevelTrace trace;
    const std::int64_t frames = 25 * 3600 * 3;  // three hours
    for (std::int64_t i = 0; i < frames; ++i)
        trace.add(i * 40000, i == frames / 2 ? 90.0 : 5.0, 5.0, i == 77 ? -3.0 : 0.0);
    const std::vector<TraceBin> bins = trace.bins();
    EXPECT_LE(bins.size(), static_cast<std::size_t>(LevelTrace::bin_count));
    EXPECT_GT(bins.size(), static_cast<std::size_t>(LevelTrace::bin_count / 2));
    int counted = 0;
    double highest = 0, lowest_jump = 0;
    for (const TraceBin& b : bins)
        counted += b.frames, highest = std::max(highest, b.level_high), lowest_jump = std::min(lowest_jump, b.jump_low);
    EXPECT_EQ(counted, frames);
    EXPECT_EQ(highest, 90.0);
    EXPECT_EQ(lowest_jump, -3.0);
}

struct Moment {
    const char* text;
    const char* date_time;
    const char* offset;
    const char* subsec;
};

TEST(FilmedTime, ReadsTheTimesVideoFilesCarry) {
    const Moment cases[] = {
        {"2026-07-14T21:03:11.000000Z", "2026:07:14 21:03:11", "+00:00", "000"},
        {"2026-07-14T21:03:11.480Z", "2026:07:14 21:03:11", "+00:00", "480"},
        {"2026-07-14T23:03:11+0200", "2026:07:14 23:03:11", "+02:00", "000"},
        {"2026-07-14T18:33:11-02:30", "2026:07:14 18:33:11", "-02:30", "000"},
        {"2024-02-29 23:59:59", "2024:02:29 23:59:59", "+00:00", "000"},
    };
    for (const Moment& c : cases) {
        const std::optional<FilmedTime> t = parse_filmed_time(c.text);
        ASSERT_TRUE(t) << c.text;
        const ExifTexts texts = exif_texts(*t);
        EXPECT_EQ(texts.date_time, c.date_time) << c.text;
        EXPECT_EQ(texts.offset, c.offset) << c.text;
        EXPECT_EQ(texts.subsec, c.subsec) << c.text;
    }
    for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00Z", "2026-07-14", "2026-07-14T21:03:11Zulu"})
        EXPECT_FALSE(parse_filmed_time(bad)) << bad;
    // A frame's time carries over midnight, month and year.
    const FilmedTime late = *parse_filmed_time("2026-12-31T23:59:59.900Z");
    EXPECT_EQ(exif_texts({late.utc_us + 250000, 0}).date_time, "2027:01:01 00:00:00");
    EXPECT_EQ(exif_texts({late.utc_us + 250000, 0}).subsec, "150");
}

}  // namespace
