/*
 * Groups above-threshold frames into events as they arrive. add either extends the last group or
 * opens a new one, and it tracks the frame of greatest jump as the peak. Only numbers and events
 * apply the sharpness test, after all frames are in. Because of that, a group number returned by
 * add can differ from the final event number.
 */
#include "tools/scan/events.h"

#include <algorithm>

namespace scan {

int EventGrouper::add(std::int64_t frame, std::int64_t time_us, double level, double jump, double threshold,
                      double rise) {
    if (jump < threshold) return 0;
    // Frame at 1.0 s after the group's last at 0.7 s: 300000 > 250000, so it opens a new group.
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

// Frames added without a rise carry infinity, which passes this test.
bool EventGrouper::sharp(const Event& e) { return e.steepest_rise >= sharp_rise_share * e.peak_jump; }

std::vector<int> EventGrouper::numbers() const {
    std::vector<int> numbers;
    int events = 0;
    // Rejected groups get 0 and are skipped in the count: groups 1, 2, 3 with group 2 not sharp
    // give {1, 0, 2}.
    for (const Event& g : groups_) numbers.push_back(sharp(g) ? ++events : 0);
    return numbers;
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
