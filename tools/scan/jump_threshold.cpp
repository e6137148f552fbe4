/*
 * Keeps every jump as a count in a fixed histogram of hundredth-of-a-percent bins, so the median
 * and spread come from running totals of counts instead of a sorted list. spread() fills a second
 * histogram with each bin's distance from the median bin and takes that histogram's median, and
 * threshold() combines the two.
 */
#include "tools/scan/jump_threshold.h"

#include <algorithm>
#include <cmath>

namespace scan {
namespace {

// The value at rank `rank` (0-based) of a histogram, in bins.
template <typename Histogram>
int bin_at_rank(const Histogram& h, std::int64_t rank) {
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        seen += h[i];
        // The first bin whose running total passes `rank` holds it: with counts {0, 2, 1}, rank 1
        // is bin 1 and rank 2 is bin 2.
        if (seen > rank) return static_cast<int>(i);
    }
    return static_cast<int>(h.size()) - 1;
}

}  // namespace

int JumpStatistics::bin_of(double jump) {
    // A jump of 0.5 rounds to 50 hundredths, which is bin 50 + 10000 = 10050. Jumps beyond ±100
    // fall into the end bins.
    return std::clamp(static_cast<int>(std::lround(jump * 100.0)) + bins / 2, 0, bins - 1);
}

double JumpStatistics::jump_of(double bin) { return (bin - bins / 2) / 100.0; }

void JumpStatistics::add(double jump) {
    ++histogram_[static_cast<std::size_t>(bin_of(jump))];
    ++count_;
}

double JumpStatistics::median() const {
    if (count_ == 0) return 0;
    return jump_of(bin_at_rank(histogram_, count_ / 2));
}

double JumpStatistics::spread() const {
    if (count_ == 0) return 0;
    const int middle = bin_at_rank(histogram_, count_ / 2);
    // spread() reuses distances_ on each call, so it must start from zero every time.
    distances_.fill(0);
    for (int i = 0; i < bins; ++i)
        distances_[static_cast<std::size_t>(std::abs(i - middle))] += histogram_[static_cast<std::size_t>(i)];
    // Distances are counted in bins, which are hundredths of a percent, so dividing by 100 gives
    // percent.
    return 1.4826 * bin_at_rank(distances_, count_ / 2) / 100.0;
}

double JumpStatistics::threshold(double spreads) const {
    return std::max(least_threshold, median() + spreads * spread());
}

}  // namespace scan
