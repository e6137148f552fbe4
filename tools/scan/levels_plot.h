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

Picture levels_plot(const LevelTrace& trace, const std::vector<Event>& events, const PlotTexts& texts);

}  // namespace scan
