#pragma once
// The lightning frames kept as photos: each upright picture encoded as the
// program's photos are (libjpeg, quality 80), given the moment it was filmed
// and written into the folder, on a thread of its own so that decoding goes
// on meanwhile; a decoded picture is converted there too. One photo at most waits for that thread; the pictures'
// buffers go back to the scan for the next ones, so that a long flash at
// 4K costs no more memory than a short one. Each photo is synced and waits
// under a staging name for the scan to name it, so that an earlier scan's
// photos stay as they were until this one is complete.

#include "platform/host/camera.h"
#include "platform/host/files.h"
#include "platform/host/video_decoder.h"
#include "tools/scan/exif.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace scan {

class FramePhotos {
public:
    // `filmed`: when the video began, for the photos' EXIF time; nothing
    // leaves them without one.
    FramePhotos(std::string folder, std::optional<FilmedTime> filmed);
    // Waits for the photo under way and the one waiting; what went wrong
    // with them goes unsaid.
    ~FramePhotos();
    FramePhotos(const FramePhotos&) = delete;
    FramePhotos& operator=(const FramePhotos&) = delete;

    // Takes `picture`, filmed `time_us` into the video, to be written as
    // `name` in the folder; waits while another photo is waiting already.
    // Gives back the buffer of a photo written before (or an empty frame),
    // for the next picture to be converted into. Throws ScanError when an
    // earlier photo could not be made or written; none is written after it.
    host::Frame save(host::Frame picture, std::int64_t time_us, std::string name);
    // The same from a decoded picture, converted upright on the photos'
    // thread into a buffer of its own, so that the scan goes on decoding
    // meanwhile.
    void save(host::HeldPicture picture, std::int64_t time_us, std::string name);
    // The buffer of a photo written since (or an empty frame), for a
    // picture about to be converted: a buffer used again costs nothing,
    // while a new one costs a fault on each of its pages at first touch.
    host::Frame spare();
    // Waits until every photo handed over is written. Throws ScanError for
    // the first that could not be.
    void finish();
    // The photos written, by name, each staged until committed; those not
    // taken from here are removed with this object.
    std::map<std::string, host::new_file> take_written();

private:
    struct Photo {
        host::Frame picture;
        host::HeldPicture held;  // when not empty, what `picture` is made of
        std::int64_t time_us = 0;
        std::string name;
    };
    // Waits while another photo is waiting, then queues this one.
    void hand_over(std::unique_lock<std::mutex>& lock, Photo photo);
    void work();
    host::new_file write(host::Frame& picture, std::int64_t time_us, const std::string& name) const;
    void throw_failure() const;  // with the lock held

    const std::string folder_;
    const std::optional<FilmedTime> filmed_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Photo> waiting_;
    std::vector<host::Frame> spare_;  // buffers of photos written
    host::Frame converted_;           // the photos' thread's own, for held pictures
    bool writing_ = false;
    bool closing_ = false;
    std::optional<std::string> failure_;
    std::map<std::string, host::new_file> written_;
    std::thread worker_;  // last: it starts once all above is ready
};

}  // namespace scan
