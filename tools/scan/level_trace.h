#pragma once
// Level, sky and jump over a whole video, kept in a fixed number of time
// bins however long the video: when the video outgrows them, neighbours
// merge and each bin covers twice the time.

#include <cstdint>
#include <vector>

namespace scan {

struct TraceBin {
    int frames = 0;
    double level_low = 0, level_high = 0;
    double jump_low = 0, jump_high = 0;
    double sky_sum = 0;
    void add(double level, double sky, double jump);
    void merge(const TraceBin& other);
};

class LevelTrace {
public:
    static constexpr int bin_count = 1024;
    void add(std::int64_t time_us, double level, double sky, double jump);
    // The bins up to the last one with a frame.
    std::vector<TraceBin> bins() const;
    std::int64_t bin_us() const { return bin_us_; }

private:
    std::vector<TraceBin> bins_ = std::vector<TraceBin>(bin_count);
    std::int64_t bin_us_ = 10000;
    int used_ = 0;
};

}  // namespace scan
