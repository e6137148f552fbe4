/*
 * TraceBin keeps a frame count, the lows and highs of level and jump, and a sum of sky, so two
 * bins merge without losing their extremes. LevelTrace places each frame by time into its bins.
 * When a time falls past the last bin, pairs of bins merge into the first half and every bin
 * doubles its span, repeating until the time fits.
 */
#include "tools/scan/level_trace.h"

#include <algorithm>

namespace scan {

void TraceBin::add(double level, double sky, double jump) {
    // The first frame seeds the extremes; otherwise the zero defaults would pass as a low or a
    // high.
    if (frames == 0) {
        level_low = level_high = level;
        jump_low = jump_high = jump;
    }
    level_low = std::min(level_low, level), level_high = std::max(level_high, level);
    jump_low = std::min(jump_low, jump), jump_high = std::max(jump_high, jump);
    sky_sum += sky;
    ++frames;
}

void TraceBin::merge(const TraceBin& other) {
    if (other.frames == 0) return;
    if (frames == 0) {
        *this = other;
        return;
    }
    level_low = std::min(level_low, other.level_low), level_high = std::max(level_high, other.level_high);
    jump_low = std::min(jump_low, other.jump_low), jump_high = std::max(jump_high, other.jump_high);
    sky_sum += other.sky_sum;
    frames += other.frames;
}

void LevelTrace::add(std::int64_t time_us, double level, double sky, double jump) {
    // A negative time is counted in bin 0.
    time_us = std::max<std::int64_t>(0, time_us);
    // With 10 ms bins, 1024 bins cover 10.24 s, so a frame at 12 s doubles the bins once to 20 ms.
    while (time_us / bin_us_ >= bin_count) {
        for (int i = 0; i < bin_count / 2; ++i) {
            TraceBin merged = bins_[static_cast<std::size_t>(2 * i)];
            merged.merge(bins_[static_cast<std::size_t>(2 * i + 1)]);
            bins_[static_cast<std::size_t>(i)] = merged;
        }
        std::fill(bins_.begin() + bin_count / 2, bins_.end(), TraceBin{});
        bin_us_ *= 2;
        // A used_ of 5 becomes 3, because pairs 0–1 and 2–3 merge and bin 4 stands alone.
        used_ = (used_ + 1) / 2;
    }
    const int at = static_cast<int>(time_us / bin_us_);
    bins_[static_cast<std::size_t>(at)].add(level, sky, jump);
    used_ = std::max(used_, at + 1);
}

std::vector<TraceBin> LevelTrace::bins() const { return {bins_.begin(), bins_.begin() + used_}; }

}  // namespace scan
