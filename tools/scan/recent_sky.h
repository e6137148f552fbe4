#pragma once
// The sky a frame is measured against: what the frames before it lead one
// to expect, so that dusk, city light and a camera's slow exposure changes
// are followed while a flash stands out, each of its frames measured
// against the sky before it however long it lasts. Only the past is used,
// so that a live picture can be measured frame by frame.

#include <cstdint>
#include <deque>
#include <vector>

namespace scan {

// The time within which a flash's light arrives, a rolling shutter's
// half-lit frame included: two frames at 24 to 30 a second.
inline constexpr std::int64_t rise_time_us = 90000;
// A flash's light rises within the rise time by at least this share of
// its jump over the sky.
inline constexpr double sharp_rise_share = 0.5;
// A frame at least this much over the sky, its light come at once, is lit:
// it and the frames after it are left out of the sky until the light goes,
// so that a long flash does not raise the sky it is measured against. Half
// the least threshold, or more over a noisy sky.
inline constexpr double least_lit_margin = 0.5;
// Light that stays longer than this is no lightning (a lamp switched on, a
// camera's exposure or gain settling at a new level, headlights): the sky
// then takes the new level.
inline constexpr std::int64_t longest_flash_us = 1500000;
// For this long after a flash, the sky before it still stands: a camera
// that darkened its picture after the flash and brightens it back only
// returns toward that sky, which is no new flash.
inline constexpr std::int64_t sky_held_after_flash_us = 2000000;

// Lit frames that turned out to be a lasting change, from the first to the
// last frame before the sky took the new level.
struct LastingChange {
    std::int64_t first_us = 0;
    std::int64_t last_us = 0;
};

class RecentSky {
public:
    // The level expected at `time_us` from the frames before it: the median
    // of the unlit frames of the last second, carried forward by their
    // trend (the median of the later half less that of the earlier half),
    // so that a steady change is expected rather than seen as a jump;
    // while frames are lit, the sky from just before them; never below the
    // sky before a flash that ended lately.
    // The first frame expects itself. Then the frame joins the record.
    double expect_then_add(std::int64_t time_us, double level);
    // How far the frame last added rose over the darkest frame of the
    // rise time before it (or over the frame before, when that is older): a flash's first frames rise by all of their
    // jump, light that grows (headlights, a camera's gain) by a little of it.
    double rise() const { return rise_; }
    // Whether the frame last added was lit.
    bool lit() const { return in_run_; }
    // The lasting changes so far, in time order; a frame within one is no
    // lightning whatever its jump.
    const std::vector<LastingChange>& lasting_changes() const { return lasting_; }

private:
    struct Sample {
        std::int64_t time_us;
        double level;
    };
    double median_of(const std::deque<Sample>& samples, std::int64_t from_us, std::int64_t to_us);
    // The sky from the unlit frames alone.
    double estimate(std::int64_t time_us, double level);

    std::deque<Sample> window_;  // unlit frames of the last second
    std::deque<Sample> run_;     // lit frames of the last second
    std::deque<Sample> recent_;  // every frame of the rise time
    std::vector<double> scratch_;
    std::vector<LastingChange> lasting_;
    double noise_ = 0;  // the mean change from one frame to the next
    double last_level_ = 0;
    std::int64_t changes_ = 0;  // frames seen so far
    bool in_run_ = false;
    std::int64_t run_first_us_ = 0;
    double run_sky_ = 0;
    double rise_ = 0;
    std::int64_t held_until_us_ = -1;
    double held_sky_ = 0;
};

}  // namespace scan
