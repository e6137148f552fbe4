#include "tools/scan/level_thread.h"

#include "tools/scan/brightness.h"

namespace scan {

LevelThread::LevelThread() : worker_([this] { work(); }) {}

LevelThread::~LevelThread() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !plane_; });
        closing_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void LevelThread::start(const host::LumaPlane& plane, const Region& r) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        plane_ = plane;
        region_ = r;
        level_.reset();
    }
    changed_.notify_all();
}

double LevelThread::result() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return level_.has_value(); });
    return *level_;
}

void LevelThread::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return plane_ || closing_; });
        if (!plane_) return;
        const host::LumaPlane plane = *plane_;
        const Region r = region_;
        lock.unlock();
        const double level = luma_level(plane, r);
        lock.lock();
        plane_.reset();
        level_ = level;
        changed_.notify_all();
    }
}

}  // namespace scan
