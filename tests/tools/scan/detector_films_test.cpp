// The real fulgrenix-scan over films made here whose every lit frame is
// known: flashes of 1 to 30 frames at 30 and 60 frames a second, a weak
// flash soon after a long one, and the changes that are not lightning (a
// light switched on and off, a camera's exposure ramp, headlights sweeping
// through). Each film must give exactly its flashes, every lit frame of
// each in its event and saved, and no event without a lit frame.

#include "support/csv_file.h"
#include "support/program_run.h"
#include "support/video_writer.h"

#include "platform/host/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 180, kSky = 32;

// What a frame shows over the night sky: a brightening of the whole picture
// (a flash, or a camera's gain), and a lit patch (a window, a headlight).
struct Light {
    double whole = 0;                   // grey levels added everywhere
    double gain = 1;                    // the camera's gain on the picture
    int patch_x = 0, patch_width = 0;   // a patch of the picture's full height
    double patch = 0;                   // grey levels added there
    double spot_x = -1000, spot_r = 0;  // a soft disc of light, centred on the horizon
    double spot = 0;
};

struct Case {
    std::string name;
    int rate;
    int frames;
    std::function<Light(int)> light;
    std::vector<std::set<int>> events;  // the lit frames of each true event
};

std::set<int> Run(int first, int count) {
    std::set<int> s;
    for (int i = first; i < first + count; ++i) s.insert(i);
    return s;
}

bool In(const std::set<int>& s, int i) { return s.count(i) != 0; }

host::Frame Picture(const Light& l, int i) {
    host::Frame f{kWidth, kHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * kHeight * 3)};
    std::uint32_t grain = 2654435761u * static_cast<std::uint32_t>(i + 1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            grain = grain * 1664525u + 1013904223u;
            double v = kSky + static_cast<int>(grain >> 28) - 8 + l.whole;
            if (x >= l.patch_x && x < l.patch_x + l.patch_width) v += l.patch;
            if (l.spot > 0) {
                const double d = std::hypot(x - l.spot_x, y - kHeight * 0.6);
                v += l.spot * std::clamp((l.spot_r - d) / 12.0, 0.0, 1.0);
            }
            const auto c = static_cast<std::uint8_t>(std::clamp(static_cast<int>(v * l.gain), 0, 255));
            std::uint8_t* p = f.bgr.data() + (static_cast<std::size_t>(y) * kWidth + x) * 3;
            p[0] = p[1] = p[2] = c;
        }
    return f;
}

// One flash over the whole sky, lit `length` frames from three seconds in.
Case FlashOf(int length, int rate) {
    const int first = 3 * rate;
    return {"Flash" + std::to_string(length) + "FramesAt" + std::to_string(rate) + "Fps",
            rate,
            6 * rate,
            [=](int i) { return Light{i >= first && i < first + length ? 80.0 : 0.0}; },
            {Run(first, length)}};
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (int length : {1, 2, 3, 6, 7, 8, 9, 10, 12, 15, 20, 30}) cases.push_back(FlashOf(length, 30));
    for (int length : {1, 2, 8, 14, 15, 16, 20, 30}) cases.push_back(FlashOf(length, 60));
    // A webcam slowed to a few frames a second by its night exposure, and
    // a phone's 25.
    for (int rate : {2, 5}) cases.push_back(FlashOf(1, rate));
    cases.push_back(FlashOf(3, 25));
    // A weak flash of two frames after a long one: 0.2 s after is within
    // the same event (its strokes), 0.27 s and 0.4 s after are events of
    // their own.
    for (int gap : {6, 8, 12}) {
        const std::set<int> strong = Run(90, 10), weak = Run(99 + gap, 2);
        std::set<int> both = strong;
        both.insert(weak.begin(), weak.end());
        cases.push_back(
            {"WeakFlash0_" + std::to_string((gap * 100 + 15) / 30) + "sAfterALongOne", 30, 180,
             [=](int i) {
                 return Light{In(strong, i) ? 80.0 : In(weak, i) ? 15.0 : 0.0};
             },
             gap * 1000 / 30 < 250 ? std::vector<std::set<int>>{both} : std::vector<std::set<int>>{strong, weak}});
    }
    // A light switched on for two seconds, then off: no lightning.
    cases.push_back({"LightSwitchedOnAndOff",
                     30,
                     240,
                     [](int i) {
                         Light l;
                         l.patch_x = 200, l.patch_width = 80, l.patch = i >= 90 && i < 150 ? 140 : 0;
                         return l;
                     },
                     {}});
    // The camera's gain up by 12 % over 0.4 s, held, and down again; then a
    // flash over the new level.
    cases.push_back({"ExposureRampThenAFlash",
                     30,
                     300,
                     [](int i) {
                         Light l;
                         const double up = std::clamp((i - 60) / 12.0, 0.0, 1.0) -
                                           std::clamp((i - 180) / 12.0, 0.0, 1.0);
                         l.whole = 60;  // a brighter dusk sky, so that the gain shows
                         l.gain = 1 + 0.12 * up;
                         if (i >= 240 && i < 243) l.whole += 60;
                         return l;
                     },
                     {Run(240, 3)}});
    // Headlights sweeping across the horizon in two seconds, growing as
    // the car comes nearer; a flash a second after they are gone.
    cases.push_back({"HeadlightSweepThenAFlash",
                     30,
                     270,
                     [](int i) {
                         Light l;
                         if (i >= 60 && i < 120) {
                             const double t = (i - 60) / 60.0;
                             l.spot_x = -40 + t * (kWidth + 80), l.spot_r = 20 + 50 * std::sin(t * M_PI), l.spot = 180;
                         }
                         if (i >= 150 && i < 152) l.whole = 50;
                         return l;
                     },
                     {Run(150, 2)}});
    return cases;
}

class DetectorFilm : public ::testing::TestWithParam<std::size_t> {
protected:
    DetectorFilm() : folder_(host::make_temp_folder("fulgrenix-detector-")) {}
    ~DetectorFilm() override { host::remove_tree(folder_); }
    std::string folder_;
};

TEST_P(DetectorFilm, GivesExactlyItsFlashesWithEveryLitFrameSaved) {
    const Case c = Cases()[GetParam()];
    if (!testing_support::HasEncoder("libx264")) GTEST_SKIP() << "no libx264 encoder";
    testing_support::VideoSpec spec;
    spec.encoder = "libx264";
    spec.width = kWidth;
    spec.height = kHeight;
    spec.frame_count = c.frames;
    spec.rate_num = c.rate;
    spec.quantiser = 0;
    spec.options = {{"preset", "veryfast"}, {"crf", "18"}};
    const std::string video = folder_ + "/night.mp4";
    testing_support::WriteVideo(video, spec, [&](int i) { return Picture(c.light(i), i); });

    const auto run = testing_support::RunProgram(FULGRENIX_SCAN_BINARY, {"-q", video}, folder_);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string out = folder_ + "/night-lightning";
    const auto rows = testing_support::ReadCsv(out + "/report.csv");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.frames + 1));

    std::map<int, std::set<int>> found;  // event -> its frames
    std::vector<std::string> unsaved, missing;
    for (int i = 0; i < c.frames; ++i) {
        const auto& r = rows[static_cast<std::size_t>(i + 1)];
        ASSERT_EQ(r.size(), 8u) << "frame " << i;
        if (!r[5].empty()) {
            found[std::stoi(r[5])].insert(i);
            if (r[7].empty() || !std::filesystem::exists(out + "/" + r[7]))
                unsaved.push_back(std::to_string(i) + " (jump " + r[4] + ")");
        }
    }
    std::vector<std::set<int>> events;
    for (const auto& [number, frames] : found) events.push_back(frames);
    auto describe = [&](const std::vector<std::set<int>>& list) {
        std::string text;
        for (const std::set<int>& e : list) {
            text += "[";
            for (int f : e) {
                const auto& r = rows[static_cast<std::size_t>(f + 1)];
                text += std::to_string(f) + ":" + r[4] + " ";
            }
            text += "] ";
        }
        return text.empty() ? std::string("none") : text;
    };
    EXPECT_EQ(events, c.events) << "found " << describe(events) << "\nwanted " << describe(c.events);
    EXPECT_TRUE(unsaved.empty()) << "frames of events not saved: " << ::testing::PrintToString(unsaved);
}

INSTANTIATE_TEST_SUITE_P(Films, DetectorFilm, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const auto& p) { return Cases()[p.param].name; });

}  // namespace
