#pragma once
// A picture's level measured on a thread of its own, one picture at a time,
// so that the scan goes on decoding meanwhile: the decoder's threads wait
// for the scan between two pictures, and at 4K the sum of a frame's samples
// would keep them waiting a quarter of a millisecond a frame.

#include "platform/host/video_decoder.h"
#include "tools/scan/options.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace scan {

class LevelThread {
public:
    LevelThread();
    // Waits for the measurement under way on the thread.
    ~LevelThread();
    LevelThread(const LevelThread&) = delete;
    LevelThread& operator=(const LevelThread&) = delete;

    // Begins to measure `r` of `plane` (as luma_level() does), whose
    // samples stay put until result(). One measurement at a time.
    void start(const host::LumaPlane& plane, const Region& r);
    // The level of the plane last started: waits for the thread where it
    // has begun, measures it here where it has not.
    double result();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<host::LumaPlane> plane_;  // to be measured
    bool taken_ = false;                    // by the thread, which measures it now
    Region region_{};
    std::optional<double> level_;  // measured
    bool closing_ = false;
    std::thread worker_;  // last: it starts once all above is ready
};

}  // namespace scan
