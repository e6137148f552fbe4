#include "tools/scan/recent_sky.h"

#include <algorithm>

namespace scan {
namespace {

constexpr std::int64_t window_us = 1000000;

}  // namespace

double RecentSky::median_of(std::int64_t from_us, std::int64_t to_us) {
    scratch_.clear();
    for (const Sample& s : window_)
        if (s.time_us >= from_us && s.time_us < to_us) scratch_.push_back(s.level);
    if (scratch_.empty()) return -1;
    const auto middle = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
    std::nth_element(scratch_.begin(), middle, scratch_.end());
    return *middle;
}

double RecentSky::expect_then_add(std::int64_t time_us, double level) {
    while (!window_.empty() && window_.front().time_us < time_us - window_us) window_.pop_front();
    double sky = level;
    if (!window_.empty()) {
        // The window is the last second, or what there is of it at the start.
        const std::int64_t start = window_.front().time_us, half = start + (time_us - start) / 2;
        sky = median_of(start, time_us);
        const double earlier = median_of(start, half), later = median_of(half, time_us);
        if (window_.size() >= 4 && earlier >= 0 && later >= 0) sky += later - earlier;
    }
    window_.push_back({time_us, level});
    return sky;
}

}  // namespace scan
