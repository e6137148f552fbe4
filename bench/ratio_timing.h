#pragma once
// Timing for benchmarks that compare a piece of work with a floor measured
// in the same run: both in turn in every iteration, by this thread's
// processor time, compared by their medians, so that a machine busy with
// other work weighs on both alike.

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench_support {

// Seconds of processor time this thread has used.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

}  // namespace bench_support
