#include "tools/scan/recent_sky.h"

#include <algorithm>
#include <cmath>

namespace scan {
namespace {

constexpr std::int64_t window_us = 1000000;
// The lit margin is this many times the mean change from one frame to the
// next: about four standard deviations of a normal noise.
constexpr double margin_per_noise = 3.5;
// How fast the noise's size follows the picture, per frame.
constexpr double noise_rate = 1.0 / 256;

}  // namespace

double RecentSky::median_of(const std::deque<Sample>& samples, std::int64_t from_us, std::int64_t to_us) {
    scratch_.clear();
    for (const Sample& s : samples)
        if (s.time_us >= from_us && s.time_us < to_us) scratch_.push_back(s.level);
    if (scratch_.empty()) return -1;
    const auto middle = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
    std::nth_element(scratch_.begin(), middle, scratch_.end());
    return *middle;
}

double RecentSky::estimate(std::int64_t time_us, double level) {
    if (window_.empty()) return level;
    const std::int64_t start = window_.front().time_us, half = start + (time_us - start) / 2;
    double sky = median_of(window_, start, time_us);
    const double earlier = median_of(window_, start, half), later = median_of(window_, half, time_us);
    // The halves' middles lie half the span apart, as do the whole's middle
    // and now.
    if (window_.size() >= 4 && earlier >= 0 && later >= 0) {
        sky += later - earlier;
        // A sky carried on down is never expected darker than the later
        // half's darkest frame: after a light goes out the picture settles,
        // and a sky carried below it would make the unchanged picture seem
        // to brighten.
        if (later < earlier) {
            double darkest = later;
            for (const Sample& s : window_)
                if (s.time_us >= half) darkest = std::min(darkest, s.level);
            sky = std::max(sky, darkest);
        }
    }
    return std::clamp(sky, 0.0, 100.0);
}

double RecentSky::expect_then_add(std::int64_t time_us, double level) {
    while (!window_.empty() && window_.front().time_us < time_us - window_us) window_.pop_front();
    while (!run_.empty() && run_.front().time_us < time_us - window_us) run_.pop_front();
    // The frame before counts however long ago: at a few frames a second a
    // flash rises from one frame to the next.
    while (recent_.size() > 1 && recent_.front().time_us < time_us - rise_time_us) recent_.pop_front();

    rise_ = 0;
    for (const Sample& s : recent_) rise_ = std::max(rise_, level - s.level);
    recent_.push_back({time_us, level});

    double sky = run_sky_;
    if (!in_run_) {
        sky = estimate(time_us, level);
        if (time_us <= held_until_us_) sky = std::max(sky, held_sky_);
    }
    const double jump = level - sky;
    // Lit: well over the sky, and (for the first lit frame) arrived at once,
    // as lightning does; light that grows is followed by the sky instead.
    const bool lit = jump > std::max(least_lit_margin, margin_per_noise * noise_) &&
                     (in_run_ || rise_ >= sharp_rise_share * jump);
    // The noise from one frame to the next, whatever the sky: a change
    // counts only up to twice the noise, so that a flash's edges barely
    // move it while a noisier picture soon raises it.
    // The first changes are averaged plainly, so that a noisy video's
    // noise is known within a second or so.
    if (changes_ > 0) {
        const double change = std::fabs(level - last_level_);
        const double rate = std::max(noise_rate, 1.0 / static_cast<double>(changes_));
        noise_ += rate * ((changes_ > 16 ? std::min(change, 2 * noise_) : change) - noise_);
    }
    ++changes_;
    last_level_ = level;

    if (lit) {
        if (!in_run_) {
            in_run_ = true;
            run_first_us_ = time_us;
            run_sky_ = sky;
            run_.clear();
        }
        run_.push_back({time_us, level});
        if (time_us - run_first_us_ > longest_flash_us) {
            // No flash lasts so long: the picture has changed, and its last
            // second is the sky from now on.
            lasting_.push_back({run_first_us_, time_us});
            in_run_ = false;
            window_ = run_;
            run_.clear();
            held_until_us_ = -1;
        }
    } else {
        if (in_run_) {
            in_run_ = false;
            held_sky_ = run_sky_;
            held_until_us_ = time_us + sky_held_after_flash_us;
        }
        window_.push_back({time_us, level});
    }
    return sky;
}

}  // namespace scan
