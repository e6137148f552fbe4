#pragma once
// Frames above the threshold grouped into flashes: a flash of several
// frames, or strokes of one flash a few frames apart, is one event. A group
// whose light only grew (headlights coming nearer, a camera's gain
// ramping up) is none: lightning arrives at once.

#include "tools/scan/recent_sky.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace scan {

// Frames above the threshold closer than this to the event's last one
// belong to it: a flash's return strokes come tens of milliseconds apart.
inline constexpr std::int64_t event_gap_us = 250000;

struct Event {
    int number = 0;  // from 1
    std::int64_t first_frame = 0;
    std::int64_t last_frame = 0;  // of those above the threshold
    std::int64_t first_time_us = 0;
    std::int64_t last_time_us = 0;
    std::int64_t peak_frame = 0;  // the one of greatest jump
    std::int64_t peak_time_us = 0;
    double peak_jump = 0;
    double peak_level = 0;
    double steepest_rise = 0;  // the greatest rise of its frames; a flash's is
                               // sharp_rise_share of its peak jump or more
    int frames_above = 0;
};

class EventGrouper {
public:
    // Frames in order; returns the number of the group a frame above the
    // threshold joins, 0 for one below. `rise`: how far the frame rose
    // within the rise time (RecentSky::rise()).
    int add(std::int64_t frame, std::int64_t time_us, double level, double jump, double threshold,
            double rise = std::numeric_limits<double>::infinity());
    // The event number of each group once all their frames are in (index
    // 0 for group 1): 0 when its light only grew, else its number among
    // the events.
    std::vector<int> numbers() const;
    // The groups that are lightning, numbered from 1 in order.
    std::vector<Event> events() const;

private:
    static bool sharp(const Event& e);
    std::vector<Event> groups_;
};

}  // namespace scan
