#pragma once
// Frames above the threshold grouped into flashes: a flash of several
// frames, or strokes of one flash a few frames apart, is one event.

#include <cstdint>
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
    int frames_above = 0;
};

class EventGrouper {
public:
    // Frames in order; returns the event number of a frame above the
    // threshold, 0 for one below.
    int add(std::int64_t frame, std::int64_t time_us, double level, double jump, double threshold);
    const std::vector<Event>& events() const { return events_; }

private:
    std::vector<Event> events_;
};

}  // namespace scan
