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

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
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
        {0, 0, "storm-00h00m00.000s-f000000.jpeg"},
        {12480000, 312, "storm-00h00m12.480s-f000312.jpeg"},
        {2966667, 89, "storm-00h00m02.967s-f000089.jpeg"},  // the nearest millisecond, as the report says
        {2966499, 89, "storm-00h00m02.966s-f000089.jpeg"},
        {59999600, 1800, "storm-00h01m00.000s-f001800.jpeg"},  // rounding carries into the minutes
        {3599999000, 215999, "storm-00h59m59.999s-f215999.jpeg"},
        {3723040000, 1234567, "storm-01h02m03.040s-f1234567.jpeg"},
        {36002000000, 1080060, "storm-10h00m02.000s-f1080060.jpeg"},
    };
    for (const Named& c : cases) {
        EXPECT_EQ(frame_file_name("storm", c.time_us, c.frame), c.name);
        EXPECT_TRUE(is_frame_file_name("storm", c.name)) << c.name;
    }
    // Earlier scans' names are still known, so that a new scan replaces them.
    EXPECT_TRUE(is_frame_file_name("storm", "storm-00m12.480s-f000312.jpeg"));
    EXPECT_TRUE(is_frame_file_name("storm", "storm-1h02m03.040s-f1234567.jpeg"));
    for (const char* other : {"storm.jpeg", "storm-notes.jpeg", "storm-00m12.480s-f.jpeg", "storm-00m12.480s-f12x.jpeg",
                              "storms-00m12.480s-f000312.jpeg", "storm-00m12.480s-f000312.png", "storm--f000312.jpeg"})
        EXPECT_FALSE(is_frame_file_name("storm", other)) << other;
}

TEST(ScanNames, SortInTimeOrderAndAgreeWithTheReport) {
    // Frames of a 30 fps night of three hours, at a time base of 1/90000 s
    // as MP4 files keep them, rounded to microseconds.
    std::vector<std::int64_t> times;
    for (std::int64_t frame = 0; frame < 30 * 3 * 3600; frame += 997) times.push_back(frame * 3000 * 1000000 / 90000);
    times.push_back(3600 * 1000000LL);
    times.push_back(3600 * 1000000LL + 2000000);
    std::sort(times.begin(), times.end());
    std::vector<std::string> names;
    for (std::int64_t t : times) {
        const std::string name = frame_file_name("storm", t, 0);
        names.push_back(name);
        // The report's seconds and the name's moment say the same millisecond.
        const std::string seconds = seconds_text(t);
        const std::int64_t ms = std::stoll(seconds.substr(0, seconds.find('.'))) * 1000 +
                                std::stoll(seconds.substr(seconds.find('.') + 1));
        const std::string moment = moment_text(t);
        const std::int64_t named = std::stoll(moment.substr(0, 2)) * 3600000 + std::stoll(moment.substr(3, 2)) * 60000 +
                                   std::stoll(moment.substr(6, 2)) * 1000 + std::stoll(moment.substr(9, 3));
        ASSERT_EQ(named, ms) << name << " against " << seconds;
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(seconds_text(-40000), "-0.040");
    EXPECT_EQ(seconds_text(2966500), "2.967");
}

// The name pattern as the man page, --help and README write it, with the
// troff fonts and hyphens taken out.
std::string PlainTroff(std::string text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'f') {
            i += 2;  // \fB, \fI, \fR
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
            plain += '-';
            ++i;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ScanNames, AreWrittenOneWayInTheManPageHelpAndReadme) {
    const std::string pattern = "STEM-HHhMMmSS.SSSs-fNNNNNN.jpeg";
    const std::string man = PlainTroff(FileText(FULGRENIX_SOURCE_DIR "/docs/man/fulgrenix-scan.1"));
    const std::string readme = FileText(FULGRENIX_SOURCE_DIR "/README.md");
    EXPECT_NE(man.find(pattern), std::string::npos);
    EXPECT_NE(usage().find(pattern), std::string::npos);
    // The examples are what the scanner names such a frame.
    const std::string example = frame_file_name("storm", 723040000, 312);
    EXPECT_EQ(example, "storm-00h12m03.040s-f000312.jpeg");
    EXPECT_NE(man.find(example), std::string::npos);
    EXPECT_NE(readme.find(example), std::string::npos);
    // And the pattern says where each digit of a name goes.
    std::string digits = pattern;
    for (const char* field : {"HH", "MM", "SS.SSS", "NNNNNN"})
        digits.replace(digits.find(field), std::string(field).size(), std::string(field).size(), '#');
    const std::string name = frame_file_name("STEM", 36002000000, 1080060 % 1000000);
    ASSERT_EQ(name.size(), digits.size()) << name;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (digits[i] == '#') {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[i])) || (name[i] == '.' && pattern[i] == '.'))
                << name << " at " << i;
        } else {
            EXPECT_EQ(name[i], digits[i]) << name << " at " << i;
        }
    }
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

// A night of levels at 30 frames a second and what its frames must measure.
struct Night {
    const char* name;
    std::function<double(int)> level;
    std::vector<int> lit;  // frames that must stand out by `least` or more
    double least;
    int quiet_from, quiet_to;  // frames after that must not rise above 0.5 %
    std::size_t lasting;       // lasting changes to be found
};

TEST(RecentSky, MeasuresEveryFrameOfALongFlashAndNothingAfterIt) {
    auto lit = [](int from, int count) {
        std::vector<int> v;
        for (int i = from; i < from + count; ++i) v.push_back(i);
        return v;
    };
    auto in = [](int i, int from, int count) { return i >= from && i < from + count; };
    std::mt19937 noise(11);
    std::normal_distribution<double> grain(0, 0.08);
    std::vector<double> grains(600);
    for (double& g : grains) g = grain(noise);
    std::vector<Night> nights;
    for (int length : {1, 6, 8, 10, 20, 30})
        nights.push_back(
            {"flash",
             [=](int i) { return 12.0 + grains[static_cast<std::size_t>(i)] + (in(i, 90, length) ? 30.0 : 0.0); },
             lit(90, length), 29.0, 90 + length, 300, 0});
    // A weak flash 0.27 s after a long one stands out by its own size.
    nights.push_back({"weak after long",
                      [=](int i) { return 12.0 + (in(i, 90, 10) ? 30.0 : 0.0) + (in(i, 107, 2) ? 6.0 : 0.0); },
                      lit(107, 2), 5.9, 109, 300, 0});
    // A camera that darkens by 4 % after a flash and recovers over 0.8 s.
    nights.push_back({"exposure recovering",
                      [=](int i) {
                          return 12.0 + (in(i, 90, 3) ? 30.0 : 0.0) -
                                 (in(i, 93, 24) ? 4.0 * (1 - (i - 93) / 24.0) : 0.0);
                      },
                      lit(90, 3), 29.0, 93, 300, 0});
    // A lamp on for two seconds and the gain up by 4 % over 0.4 s: lasting
    // changes, after which the sky is the new level.
    nights.push_back({"lamp", [=](int i) { return 12.0 + (in(i, 90, 60) ? 20.0 : 0.0); }, {}, 0, 150, 300, 1});
    nights.push_back({"gain ramp",
                      [=](int i) { return 12.0 + 4.0 * std::clamp((i - 90) / 12.0, 0.0, 1.0); },
                      {},
                      0,
                      90 + 60,
                      300,
                      1});
    for (const Night& n : nights) {
        RecentSky sky;
        std::vector<double> jumps;
        for (int i = 0; i < 300; ++i) jumps.push_back(n.level(i) - sky.expect_then_add(i * 33333LL, n.level(i)));
        for (int f : n.lit) EXPECT_GT(jumps[static_cast<std::size_t>(f)], n.least) << n.name << " frame " << f;
        for (int i = n.quiet_from; i < n.quiet_to; ++i)
            EXPECT_LT(jumps[static_cast<std::size_t>(i)], 0.5) << n.name << " frame " << i;
        EXPECT_EQ(sky.lasting_changes().size(), n.lasting) << n.name;
        if (n.lasting == 1) {
            EXPECT_NEAR(sky.lasting_changes()[0].first_us / 33333.0, 90, 2.5) << n.name;
        }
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

TEST(EventGrouper, CountsNoEventForLightThatOnlyGrew) {
    struct Frame {
        int frame;
        double jump, rise;
    };
    // Headlights coming nearer (each frame a little over the one before),
    // a rolling shutter's flash (half, then whole), and a faint flash that
    // rose by just half its jump: the last two are lightning.
    const Frame frames[] = {{10, 2.5, 0.6}, {11, 3.1, 0.6}, {12, 3.7, 0.6}, {13, 4.3, 0.6}, {14, 4.9, 0.6},
                            {40, 3.0, 3.0}, {41, 6.0, 6.0}, {42, 5.5, 3.0}, {70, 2.2, 1.2}, {71, 2.6, 1.3}};
    EventGrouper g;
    for (const Frame& f : frames) g.add(f.frame, f.frame * 40000LL, 10 + f.jump, f.jump, 2.0, f.rise);
    EXPECT_EQ(g.numbers(), (std::vector<int>{0, 1, 2}));
    const std::vector<Event> events = g.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].number, 1);
    EXPECT_EQ(events[0].peak_frame, 41);
    EXPECT_EQ(events[0].frames_above, 3);
    EXPECT_EQ(events[1].number, 2);
    EXPECT_EQ(events[1].first_frame, 70);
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
