#pragma once
// The video stream of a file that FFmpeg's libraries read (MP4, MOV, MKV,
// WebM, AVI, MPEG-TS, ...), decoded one picture at a time in presentation
// order, each one converted on demand to upright BGR. One picture is decoded
// ahead, so the time of the next one is always known.
//
// A stream that breaks (a cut file, a read error, a picture of absurd size)
// ends where it breaks; a damaged packet in between is skipped, the codec
// hiding what it can. Mirrored display matrices are taken as plain
// rotations.

#include "platform/host/camera.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host {

// A decoded picture kept past the decoder's advance(), to be converted
// later, on any one thread at a time, while decoding goes on: the picture's
// own buffer is kept (the decoder takes others meanwhile), nothing copied.
class HeldPicture {
public:
    HeldPicture();
    ~HeldPicture();
    HeldPicture(HeldPicture&&) noexcept;
    HeldPicture& operator=(HeldPicture&&) noexcept;

    bool empty() const;
    // What VideoDecoder::convert() made of it while it was current.
    void convert(Frame& out);

private:
    friend class VideoDecoder;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class VideoDecoder {
public:
    // Opens the file's best video stream and decodes its first picture.
    // Throws CameraError for a missing file, a file that is no video, a
    // video stream without a decoder, or one with no picture that decodes.
    // Only local files are read, also where a playlist names others; a
    // name with a colon is a file's too. A named pipe is read as it comes.
    // `stop`, when given, is asked while the file gives nothing (a pipe
    // with no writer yet): true ends the wait, as the end of the file or,
    // before the first picture, with CameraError.
    explicit VideoDecoder(const std::string& path, std::function<bool()> stop = {});
    // The same from bytes in memory (kept by the caller while the decoder
    // lives), on one thread, refusing pictures with a side over `max_side`;
    // nothing outside the bytes is ever opened.
    VideoDecoder(const std::uint8_t* data, std::size_t size, int max_side);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // When the current picture is presented, in microseconds after the
    // first picture. Never less than an earlier picture's time.
    std::int64_t time_us() const;
    // The time of the picture after the current one; nothing when the
    // current one is the last.
    std::optional<std::int64_t> next_time_us() const;
    // Makes the next picture current (only while there is one) and decodes
    // the one after it.
    void advance();

    // The current picture as the video is meant to be seen: its own size,
    // turned as the file's rotation says.
    void convert(Frame& out);

    // The current picture, kept to be converted later or elsewhere.
    HeldPicture hold() const;

    // The stream's length, measured from its first picture; nothing when
    // the file does not say.
    std::optional<std::int64_t> duration_us() const;

    // "h264 1920x1080", the coded size before rotation.
    std::string describe() const;

    // The current picture's brightness samples as the file stores them,
    // before any turn, where the decoded format keeps them in a plane of
    // their own (planar YUV and grey, 8 to 16 bits); nothing otherwise.
    // Valid until the next advance().
    struct LumaPlane {
        const std::uint8_t* data = nullptr;
        std::ptrdiff_t stride = 0;  // bytes from one row to the next
        int width = 0;
        int height = 0;
        int bytes_per_sample = 1;  // 2: little-endian samples of 9 to 16 bits
        int black = 0;             // the sample values of black and white
        int white = 255;
    };
    std::optional<LumaPlane> luma() const;
    // The clockwise quarter turns (0 to 3) that convert() applies.
    int clockwise_turns() const;
    // The file's creation time tag as written (ISO 8601, mostly UTC).
    std::optional<std::string> creation_time() const;
    // True once the stream has ended where it broke (a read error, a
    // decoder that gave up) rather than at its proper end.
    bool broke() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
