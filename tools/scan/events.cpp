#include "tools/scan/events.h"

namespace scan {

int EventGrouper::add(std::int64_t frame, std::int64_t time_us, double level, double jump, double threshold) {
    if (jump < threshold) return 0;
    if (events_.empty() || time_us - events_.back().last_time_us > event_gap_us) {
        Event e;
        e.number = static_cast<int>(events_.size()) + 1;
        e.first_frame = e.peak_frame = frame;
        e.first_time_us = e.peak_time_us = time_us;
        e.peak_jump = jump;
        e.peak_level = level;
        events_.push_back(e);
    }
    Event& e = events_.back();
    e.last_frame = frame;
    e.last_time_us = time_us;
    ++e.frames_above;
    if (jump > e.peak_jump) {
        e.peak_jump = jump;
        e.peak_level = level;
        e.peak_frame = frame;
        e.peak_time_us = time_us;
    }
    return e.number;
}

}  // namespace scan
