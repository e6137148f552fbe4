#pragma once
// Names that say where in the video a frame is.

#include <cstdint>
#include <string>

namespace scan {

// "00m12.480s", "1h02m03.040s": the moment, to the millisecond (rounded
// down, so that the name never points past the frame).
std::string moment_text(std::int64_t time_us);
// "storm-00m12.480s-f000312.jpeg": the video's stem, the moment, the frame
// number from 0 in six digits or more.
std::string frame_file_name(const std::string& stem, std::int64_t time_us, std::int64_t frame);
// Whether `name` is one that frame_file_name gives for `stem`.
bool is_frame_file_name(const std::string& stem, const std::string& name);

}  // namespace scan
