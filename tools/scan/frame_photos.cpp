/*
 * Encodes and writes photos on one worker thread while the scan keeps decoding. save waits until
 * the single-slot queue is free, then queues its photo. The worker takes it, sets writing_, and
 * drops the lock for converting, encoding and writing. It then records the staged file or the
 * first failure, and returns plain pictures' buffers to spare_. Every shared field is guarded by
 * mutex_, and each change is signalled on changed_, which save, finish and the destructor all wait
 * on.
 */
#include "tools/scan/frame_photos.h"

#include "platform/vcl/Jpeg.h"
#include "platform/win/gdi.h"
#include "tools/scan/scan_error.h"

#include <cstring>
#include <exception>
#include <utility>

namespace scan {
namespace {

// Staged and synced, waiting for its name: whole or absent whatever
// happens, and never written through a link planted in the folder.
host::new_file write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    host::new_file out;
    host::file_error error = host::new_file::create_replacing(path, out);
    std::size_t written = 0;
    if (error == host::file_error::none) error = out.write_all(bytes.data(), bytes.size(), written);
    if (error == host::file_error::none) error = out.seal();
    // Reports the first error among create, write and seal, naming the path.
    if (error != host::file_error::none) throw ScanError("cannot write " + path + ": " + host::file_error_text(error));
    return out;
}

// The encoder reads a bitmap's rows. Where they need no padding (a width
// that is a multiple of four) the picture's own bytes are those rows and
// change hands; otherwise they are copied into padded rows.
win::Dib bitmap_of(host::Frame& picture, bool& borrowed) {
    win::Dib dib;
    // Width 1920 gives 5760-byte rows, which are borrowed as they are. Width 1001 gives 3003,
    // which needs padding, so the rows are copied.
    borrowed = win::Dib::StrideFor(picture.width, 24) == picture.width * 3;
    if (!borrowed) {
        dib = win::Dib::Make(picture.width, picture.height, 24);
        const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(dib.Row(y), picture.bgr.data() + row * static_cast<std::size_t>(y), row);
        return dib;
    }
    dib.width = picture.width;
    dib.height = picture.height;
    dib.bits_per_pixel = 24;
    dib.stride = picture.width * 3;
    // The picture's buffer is now empty until GiveBack returns it.
    dib.bits = std::move(picture.bgr);
    return dib;
}

}  // namespace

FramePhotos::FramePhotos(std::string folder, std::optional<FilmedTime> filmed)
    : folder_(std::move(folder)), filmed_(filmed), worker_([this] { work(); }) {}

FramePhotos::~FramePhotos() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so the worker's wait predicate cannot miss it.
        closing_ = true;
    }
    changed_.notify_all();
    // The worker writes a photo still waiting before it exits, unless one has failed.
    worker_.join();
}

host::Frame FramePhotos::save(host::Frame picture, std::int64_t time_us, std::string name) {
    std::unique_lock<std::mutex> lock(mutex_);
    hand_over(lock, {std::move(picture), {}, time_us, std::move(name)});
    host::Frame spare;
    // Before any photo is written there is no spare buffer, and the caller gets an empty frame.
    if (!spare_.empty()) {
        spare = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
    return spare;
}

void FramePhotos::save(host::HeldPicture picture, std::int64_t time_us, std::string name) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        hand_over(lock, {{}, std::move(picture), time_us, std::move(name)});
    }
    changed_.notify_all();
}

void FramePhotos::hand_over(std::unique_lock<std::mutex>& lock, Photo photo) {
    // Waits until the slot is free, so at most one photo waits while another is written. A failure
    // also ends the wait, so the caller throws instead of waiting forever.
    changed_.wait(lock, [&] { return waiting_.empty() || failure_; });
    throw_failure();
    waiting_.push_back(std::move(photo));
}

host::Frame FramePhotos::spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return {};
    host::Frame picture = std::move(spare_.back());
    spare_.pop_back();
    return picture;
}

void FramePhotos::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The worker pops a photo before writing it, so an empty queue alone does not mean the work is
    // done.
    changed_.wait(lock, [&] { return (waiting_.empty() && !writing_) || failure_; });
    throw_failure();
}

std::map<std::string, host::new_file> FramePhotos::take_written() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(written_);
}

void FramePhotos::throw_failure() const {
    if (failure_) throw ScanError(*failure_);
}

void FramePhotos::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !waiting_.empty() || closing_; });
        // Once one photo failed the rest are not made; the scan reports it.
        if (waiting_.empty() || failure_) return;
        Photo photo = std::move(waiting_.front());
        waiting_.pop_front();
        // Set before unlocking, so finish cannot see an empty queue while this photo is still
        // being written.
        writing_ = true;
        lock.unlock();
        // Wakes a save waiting for the slot this photo just freed.
        changed_.notify_all();
        std::optional<std::string> failed;
        host::new_file made;
        const bool held = !photo.held.empty();
        try {
            if (held) {
                // Converts into converted_, the worker's own buffer, which is reused for every
                // held photo.
                photo.held.convert(converted_);
                // The decoder's buffer goes back before the encoding.
                photo.held = {};
            }
            made = write(held ? converted_ : photo.picture, photo.time_us, photo.name);
        } catch (const std::exception& e) {
            failed = e.what();
        }
        lock.lock();
        writing_ = false;
        // Only the first failure's message is kept.
        if (failed && !failure_) failure_ = failed;
        if (!failed) written_[photo.name] = std::move(made);
        // A plain picture's buffer goes back to spare_ even when writing failed. Held photos leave
        // theirs in converted_.
        if (!held) spare_.push_back(std::move(photo.picture));
        changed_.notify_all();
    }
}

host::new_file FramePhotos::write(host::Frame& picture, std::int64_t time_us, const std::string& name) const {
    bool borrowed = false;
    TBitmap bitmap(bitmap_of(picture, borrowed));
    struct GiveBack {
        TBitmap& bitmap;
        host::Frame& picture;
        bool borrowed;
        ~GiveBack() {
            // Runs even when encoding throws, so a borrowed buffer always returns to `picture` and
            // can reach spare_.
            if (borrowed) picture.bgr = bitmap.ReleaseDib().bits;
        }
    } give_back{bitmap, picture, borrowed};
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(80);
    jpeg.Assign(bitmap);
    const std::string path = folder_ + "/" + name;
    if (filmed_)
        return write_file(path, with_exif_time(jpeg.Data(), {filmed_->utc_us + time_us, filmed_->offset_minutes}));
    return write_file(path, jpeg.Data());
}

}  // namespace scan
