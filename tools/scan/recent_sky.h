#pragma once
// The sky a frame is measured against: what the last second of frames
// leads one to expect, so that dusk, city light and a camera's slow
// exposure changes are followed while a flash stands out.

#include <cstdint>
#include <deque>
#include <vector>

namespace scan {

class RecentSky {
public:
    // The level expected at `time_us` from the frames before it: the median
    // of the last second, carried forward by its trend (the median of its
    // later half less that of its earlier half), so that a steady
    // brightening is expected rather than seen as a jump. The medians
    // ignore flashes of up to a fifth of a second; the later frames of a
    // longer one are measured against a sky it has begun to raise. The first frame expects
    // itself. Then the frame joins the record.
    double expect_then_add(std::int64_t time_us, double level);

private:
    struct Sample {
        std::int64_t time_us;
        double level;
    };
    double median_of(std::int64_t from_us, std::int64_t to_us);

    std::deque<Sample> window_;
    std::vector<double> scratch_;
};

}  // namespace scan
