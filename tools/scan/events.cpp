#include "tools/scan/events.h"

#include <algorithm>

namespace scan {

int EventGrouper::add(std::int64_t frame, std::int64_t time_us, double level, double jump, double threshold,
                      double rise) {
    if (jump < threshold) return 0;
    if (groups_.empty() || time_us - groups_.back().last_time_us > event_gap_us) {
        Event e;
        e.number = static_cast<int>(groups_.size()) + 1;
        e.first_frame = e.peak_frame = frame;
        e.first_time_us = e.peak_time_us = time_us;
        e.peak_jump = jump;
        e.peak_level = level;
        groups_.push_back(e);
    }
    Event& e = groups_.back();
    e.last_frame = frame;
    e.last_time_us = time_us;
    e.steepest_rise = std::max(e.steepest_rise, rise);
    ++e.frames_above;
    if (jump > e.peak_jump) {
        e.peak_jump = jump;
        e.peak_level = level;
        e.peak_frame = frame;
        e.peak_time_us = time_us;
    }
    return e.number;
}

bool EventGrouper::sharp(const Event& e) { return e.steepest_rise >= sharp_rise_share * e.peak_jump; }

int EventGrouper::number_of(int group) const {
    if (group <= 0 || group > static_cast<int>(groups_.size())) return 0;
    if (!sharp(groups_[static_cast<std::size_t>(group - 1)])) return 0;
    int number = 0;
    for (int i = 0; i < group; ++i) number += sharp(groups_[static_cast<std::size_t>(i)]) ? 1 : 0;
    return number;
}

std::vector<Event> EventGrouper::events() const {
    std::vector<Event> events;
    for (const Event& g : groups_)
        if (sharp(g)) {
            events.push_back(g);
            events.back().number = static_cast<int>(events.size());
        }
    return events;
}

}  // namespace scan
