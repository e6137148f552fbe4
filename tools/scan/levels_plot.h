#pragma once
// levels.png: the night at a glance. Above, the level of every frame and
// the sky it was measured against; below, the jump, with the threshold;
// each event marked by its number down both.

#include "tools/scan/events.h"
#include "tools/scan/level_trace.h"
#include "tools/scan/picture.h"

#include <string>
#include <vector>

namespace scan {

struct PlotTexts {
    std::string title;  // the video's name
    double threshold = 0;
    std::int64_t duration_us = 0;
};

// The time axis's marks, in seconds from 0 to `seconds`: about ten, a step
// of whole tenths, seconds, or minutes a clock shows (1, 2, 5, 10, 15, 30).
std::vector<double> time_marks(double seconds);
// Rows for labels centred at `centres` (in order, `widths` wide): each in
// the lowest row where it keeps `gap` pixels from the labels beside it.
std::vector<int> label_rows(const std::vector<int>& centres, const std::vector<int>& widths, int gap);

Picture levels_plot(const LevelTrace& trace, const std::vector<Event>& events, const PlotTexts& texts);

}  // namespace scan
