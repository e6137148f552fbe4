/*
 * Hands one plane at a time to a worker thread through fields guarded by a single mutex and
 * condition variable. start() posts the plane and clears the old level, and work() takes it,
 * measures it unlocked, then posts the level. result() waits for that level, or, if the worker has
 * not taken the plane yet, withdraws the plane and measures it itself.
 */
#include "tools/scan/level_thread.h"

#include "tools/scan/brightness.h"

namespace scan {

LevelThread::LevelThread() : worker_([this] { work(); }) {}

LevelThread::~LevelThread() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        closing_ = true;
        // Closing waits until no measurement is under way. A plane that is posted but not yet
        // taken is left unmeasured, because the worker sees closing_ first.
        changed_.wait(lock, [&] { return !taken_; });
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
    if (plane_ && !taken_) {
        // The thread has not begun (on a busy machine it may wait for a
        // processor a good while): measured here instead of waiting.
        const host::LumaPlane plane = *plane_;
        const Region r = region_;
        // Clearing plane_ keeps the worker from measuring the same plane, so level_ stays empty.
        plane_.reset();
        lock.unlock();
        return luma_level(plane, r);
    }
    changed_.wait(lock, [&] { return level_.has_value(); });
    return *level_;
}

void LevelThread::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The worker sleeps unlocked until a plane is posted or closing begins.
        changed_.wait(lock, [&] { return plane_ || closing_; });
        if (closing_) return;
        const host::LumaPlane plane = *plane_;
        const Region r = region_;
        // taken_ tells result() and the destructor that the samples are being read without the
        // lock.
        taken_ = true;
        lock.unlock();
        const double level = luma_level(plane, r);
        lock.lock();
        taken_ = false;
        plane_.reset();
        level_ = level;
        changed_.notify_all();
    }
}

}  // namespace scan
