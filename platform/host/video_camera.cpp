/*
 * Plays a video file as a camera, in two ways over a VideoDecoder. PlayedVideo follows the wall
 * clock from its first grab, skipping ahead to the picture due at each call, while
 * VideoFrameByFrame hands out each picture once, one per grab, whatever the time. Each reports
 * progress as its share of the video's length when the decoder knows it, and 1 once no picture
 * follows.
 */
#include "platform/host/video_camera.h"

#include "platform/host/video_decoder.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace host {
namespace {

// The share of the video up to `time_us`, when its length is known.
std::optional<double> share(const VideoDecoder& video, std::int64_t time_us) {
    const std::optional<std::int64_t> length = video.duration_us();
    if (!length) return std::nullopt;
    // Time past the stated length reads as 1; an unknown length gives no share.
    return std::clamp(static_cast<double>(time_us) / static_cast<double>(*length), 0.0, 1.0);
}

class PlayedVideo final : public Camera {
public:
    explicit PlayedVideo(std::string path) : path_(std::move(path)), video_(path_) {}

    bool grab(std::int64_t now_ms, Frame& out) override {
        // The clock starts at the first grab, not at construction, so time spent opening is not
        // skipped.
        if (!started_) {
            started_ = true;
            first_grab_ms_ = now_ms;
        }
        // A clock that reads earlier than the first grab counts as 0.
        const std::int64_t elapsed_ms = std::max<std::int64_t>(0, now_ms - first_grab_ms_);
        // Saturates rather than overflowing the milliseconds-to-microseconds multiply.
        const std::int64_t elapsed_us = elapsed_ms > std::numeric_limits<std::int64_t>::max() / 1000
                                            ? std::numeric_limits<std::int64_t>::max()
                                            : elapsed_ms * 1000;
        // Skips every picture whose start time has passed, so a slow caller drops pictures instead
        // of falling behind; the one shown is the last to have started.
        for (auto next = video_.next_time_us(); next && *next <= elapsed_us; next = video_.next_time_us())
            video_.advance();
        // Converted at every grab, straight into the frame: the buffer
        // handed in may hold an older picture.
        video_.convert(out);
        return true;
    }

    std::string describe() const override { return "video " + path_ + " " + video_.describe(); }

    std::optional<double> progress() const override {
        if (!started_) return 0.0;
        if (!video_.next_time_us()) return 1.0;
        return share(video_, video_.time_us());
    }

private:
    std::string path_;
    VideoDecoder video_;
    bool started_ = false;
    std::int64_t first_grab_ms_ = 0;
};

class VideoFrameByFrame final : public Camera {
public:
    explicit VideoFrameByFrame(std::string path) : path_(std::move(path)), video_(path_) {}

    bool grab(std::int64_t, Frame& out) override {
        // The first grab delivers the picture the decoder starts on; later grabs advance first and
        // return false, leaving `out` unchanged, once none follows.
        if (delivered_any_) {
            if (!video_.next_time_us()) return false;
            video_.advance();
        }
        video_.convert(out);
        delivered_any_ = true;
        return true;
    }

    std::string describe() const override { return "frames " + path_ + " " + video_.describe(); }

    // Finished only after the last picture has been handed out, not merely when one remains.
    bool finished() const override { return delivered_any_ && !video_.next_time_us(); }

    // Done up to where the next picture begins.
    std::optional<double> progress() const override {
        if (!delivered_any_) return 0.0;
        const auto next = video_.next_time_us();
        if (!next) return 1.0;
        return share(video_, *next);
    }

private:
    std::string path_;
    VideoDecoder video_;
    bool delivered_any_ = false;
};

}  // namespace

std::unique_ptr<Camera> open_video_camera(const std::string& path) { return std::make_unique<PlayedVideo>(path); }

std::unique_ptr<Camera> open_frames_camera(const std::string& path) {
    return std::make_unique<VideoFrameByFrame>(path);
}

}  // namespace host
