#include "tools/scan/frame_photos.h"

#include "platform/vcl/Jpeg.h"
#include "platform/win/gdi.h"
#include "tools/scan/scan_error.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <utility>

namespace scan {
namespace {

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw ScanError("cannot write " + path + ": " + std::strerror(errno));
}

// The encoder reads a bitmap's rows. Where they need no padding (a width
// that is a multiple of four) the picture's own bytes are those rows and
// change hands; otherwise they are copied into padded rows.
win::Dib bitmap_of(host::Frame& picture, bool& borrowed) {
    win::Dib dib;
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
    dib.bits = std::move(picture.bgr);
    return dib;
}

}  // namespace

FramePhotos::FramePhotos(std::string folder, std::optional<FilmedTime> filmed)
    : folder_(std::move(folder)), filmed_(filmed), worker_([this] { work(); }) {}

FramePhotos::~FramePhotos() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

host::Frame FramePhotos::save(host::Frame picture, std::int64_t time_us, std::string name) {
    std::unique_lock<std::mutex> lock(mutex_);
    hand_over(lock, {std::move(picture), {}, time_us, std::move(name)});
    host::Frame spare;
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
    changed_.wait(lock, [&] { return (waiting_.empty() && !writing_) || failure_; });
    throw_failure();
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
        writing_ = true;
        lock.unlock();
        changed_.notify_all();
        std::optional<std::string> failed;
        const bool held = !photo.held.empty();
        try {
            if (held) {
                photo.held.convert(converted_);
                // The decoder's buffer goes back before the encoding.
                photo.held = {};
            }
            write(held ? converted_ : photo.picture, photo.time_us, photo.name);
        } catch (const std::exception& e) {
            failed = e.what();
        }
        lock.lock();
        writing_ = false;
        if (failed && !failure_) failure_ = failed;
        if (!held) spare_.push_back(std::move(photo.picture));
        changed_.notify_all();
    }
}

void FramePhotos::write(host::Frame& picture, std::int64_t time_us, const std::string& name) const {
    bool borrowed = false;
    TBitmap bitmap(bitmap_of(picture, borrowed));
    struct GiveBack {
        TBitmap& bitmap;
        host::Frame& picture;
        bool borrowed;
        ~GiveBack() {
            if (borrowed) picture.bgr = bitmap.ReleaseDib().bits;
        }
    } give_back{bitmap, picture, borrowed};
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(80);
    jpeg.Assign(bitmap);
    const std::string path = folder_ + "/" + name;
    if (filmed_)
        write_file(path, with_exif_time(jpeg.Data(), {filmed_->utc_us + time_us, filmed_->offset_minutes}));
    else
        write_file(path, jpeg.Data());
}

}  // namespace scan
