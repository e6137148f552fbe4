#pragma once
// Video files written with FFmpeg's libraries, for the tests and benchmarks
// of the cameras that read them.

#include "platform/host/camera.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// How a file tells players to turn its pictures upright.
enum class RotationMark { DisplayMatrix, RotateTag };

struct VideoSpec {
    std::string encoder = "mpeg4";  // an FFmpeg encoder name: mpeg4, mjpeg, libx264, ...
    std::string container;          // a muxer name; empty: the one the file name's extension says
    int width = 64;
    int height = 48;
    int frame_count = 10;
    // Picture i is presented at i * rate_den / rate_num seconds, unless
    // `times_ms` gives every picture's time itself.
    int rate_num = 25;
    int rate_den = 1;
    std::vector<std::int64_t> times_ms;
    // The encoder's fixed quantiser, 1 best; 0 leaves the encoder its own.
    int quantiser = 2;
    std::map<std::string, std::string> options;  // the encoder's private options, e.g. preset
    int rotate_clockwise = 0;                    // degrees; 0 marks nothing
    RotationMark rotation_mark = RotationMark::DisplayMatrix;
    std::map<std::string, std::string> metadata;  // the file's tags, e.g. creation_time
};

// Whether this machine's libavcodec has the encoder.
bool HasEncoder(const std::string& Encoder);

// Writes the file: picture i is Picture(i), a frame of the spec's size.
// Throws std::runtime_error saying what failed.
void WriteVideo(const std::string& Path, const VideoSpec& Spec, const std::function<host::Frame(int)>& Picture);

}  // namespace testing_support
