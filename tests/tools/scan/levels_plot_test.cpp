// levels.png read as a user reads it: a time axis on marks a clock shows,
// and every event's number on the plot, however close the events come.

#include "tools/scan/levels_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

using namespace scan;

struct Span {
    double seconds;
    double step;  // between marks
};

TEST(LevelsPlot, MarksTimeOnStepsAClockShows) {
    const Span spans[] = {
        {0.5, 0.05}, {12, 2},     {40, 5},     {90, 10},    {200, 30},
        {500, 60},   {3600, 600}, {3725, 600}, {5400, 600}, {8 * 3600, 3600},
    };
    for (const Span& s : spans) {
        const std::vector<double> marks = time_marks(s.seconds);
        ASSERT_GE(marks.size(), 2u) << s.seconds;
        EXPECT_EQ(marks.front(), 0.0) << s.seconds;
        EXPECT_LE(marks.back(), s.seconds + 1e-9) << s.seconds;
        EXPECT_GT(marks.back() + s.step, s.seconds) << "the last mark is left out of " << s.seconds;
        for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_NEAR(marks[i] - marks[i - 1], s.step, 1e-9) << s.seconds;
        // Over ten minutes and more, every mark is a whole minute.
        if (s.seconds >= 600) {
            for (double m : marks) EXPECT_EQ(std::fmod(m, 60.0), 0.0) << s.seconds << " at " << m;
        }
    }
}

TEST(LevelsPlot, NumbersEveryEventWithoutOverlap) {
    struct Crowd {
        const char* name;
        std::vector<int> centres;
        int width;
        int rows;  // needed
    };
    const Crowd crowds[] = {
        {"apart", {100, 200, 300}, 14, 1},
        {"two close", {100, 108, 300}, 14, 2},
        {"a burst", {400, 403, 406, 409, 412, 415}, 14, 6},
        {"close pairs over the night", {50, 60, 300, 311, 600, 605, 900, 901}, 20, 2},
    };
    for (const Crowd& c : crowds) {
        const std::vector<int> widths(c.centres.size(), c.width);
        const std::vector<int> rows = label_rows(c.centres, widths, 4);
        ASSERT_EQ(rows.size(), c.centres.size()) << c.name;
        EXPECT_EQ(*std::max_element(rows.begin(), rows.end()) + 1, c.rows) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = i + 1; j < rows.size(); ++j)
                if (rows[i] == rows[j]) {
                    EXPECT_GE(std::abs(c.centres[j] - c.centres[i]), c.width + 4)
                        << c.name << ": labels " << i << " and " << j << " overlap";
                }
    }
}

TEST(LevelsPlot, KeepsTheSkyInItsPanelAndGrowsForRowsOfNumbers) {
    // An hour with 27 events, many a few seconds apart, and a sky below
    // black for its first ten minutes, as a sky carried on down can be.
    LevelTrace trace;
    std::vector<Event> events;
    for (std::int64_t i = 0; i < 30 * 3600; ++i) trace.add(i * 33333, 5, i < 30 * 600 ? -3 : 5, 0);
    for (int n = 1; n <= 27; ++n) {
        Event e;
        e.number = n;
        e.peak_time_us = (n / 3 * 400 + n % 3 * 3) * 1000000LL;
        events.push_back(e);
    }
    const Picture apart = levels_plot(trace, {events[0]}, {"night.mp4", 1.0, 3600000000LL});
    const Picture crowded = levels_plot(trace, events, {"night.mp4", 1.0, 3600000000LL});
    EXPECT_EQ(crowded.width(), 1280);
    EXPECT_GT(crowded.height(), apart.height()) << "numbers of close events raised on rows of their own";
    // The sky's white line stays within the levels panel: no white pixel in
    // the gap below it.
    const int panel_bottom = crowded.height() - 40 - 170 - 44;
    for (int y = panel_bottom + 1; y < panel_bottom + 20; ++y)
        for (int x = 64; x < 1280 - 24; ++x) {
            const Colour c = crowded.at(x, y);
            ASSERT_FALSE(c.r == 240 && c.g == 240 && c.b == 240) << x << "," << y;
        }
}

}  // namespace
