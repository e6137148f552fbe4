#pragma once
// The jump from which a frame counts as lightning, chosen from the video's
// own jumps: most frames are sky, whose jumps are noise around nothing, so
// their median and spread (the median distance from it) say what noise
// looks like, and a flash is far outside it. Flashes are too few to move
// either.

#include <array>
#include <cstdint>
#include <string>

namespace scan {

// Below this no jump is lightning, however still the sky: compression's
// flicker alone reaches a few tenths of a percent.
inline constexpr double least_threshold = 1.0;
// How many spreads above the median a jump must be.
inline constexpr double spreads_above = 6.0;

class JumpStatistics {
public:
    void add(double jump);
    std::int64_t count() const { return count_; }
    double median() const;
    // The median absolute distance from the median, scaled (by 1.4826) to
    // a normal distribution's standard deviation.
    double spread() const;
    // max(least_threshold, median + spreads x spread); with `spreads` lower
    // than spreads_above, a cautious early guess.
    double threshold(double spreads = spreads_above) const;

private:
    // Jumps in hundredths of a percent, from -100 to +100 percent.
    static constexpr int bins = 20001;
    static int bin_of(double jump);
    static double jump_of(double bin);
    std::array<std::uint32_t, bins> histogram_{};
    mutable std::array<std::uint32_t, bins> distances_{};
    std::int64_t count_ = 0;
};

}  // namespace scan
