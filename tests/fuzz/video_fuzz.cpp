// Any bytes as a video file, read from memory through the project's own
// decoder over FFmpeg's demuxers, decoders and scaler. Those are the
// system's libraries, built without the sanitizers: what the sanitizers
// check is our own code and what it does with whatever the libraries hand
// it (the coverage guiding the fuzzer is ours too). Refused with a CameraError, or decoded picture by
// picture, each one a whole upright frame of a size cameras give, at times
// that never go back. At most a few pictures of at most 512 x 512 are
// taken from one input, so that the fuzzer spends its time on the parsing.

#include "fuzz/expect.h"
#include "platform/host/video_decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
constexpr int kLargestSide = 512;
constexpr int kPicturesTaken = 12;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<host::VideoDecoder> decoder;
    try {
        decoder = std::make_unique<host::VideoDecoder>(data, size, kLargestSide);
    } catch (const host::CameraError&) {
        return 0;
    }
    host::Frame frame;
    for (int taken = 0; taken < kPicturesTaken; ++taken) {
        decoder->convert(frame);
        fuzzing::Expect(
            frame.width >= 1 && frame.height >= 1 && frame.width <= kLargestSide && frame.height <= kLargestSide,
            "the picture has a size within the limit");
        fuzzing::Expect(frame.bgr.size() == static_cast<std::size_t>(frame.width) * frame.height * 3,
                        "the pixels fill the picture exactly");
        const std::int64_t now = decoder->time_us();
        const auto next = decoder->next_time_us();
        if (!next) break;
        fuzzing::Expect(*next >= now, "the next picture does not come before this one");
        decoder->advance();
        fuzzing::Expect(decoder->time_us() == *next, "the next picture comes at the time it was given");
    }
    (void)decoder->duration_us();
    (void)decoder->describe();
    return 0;
}
