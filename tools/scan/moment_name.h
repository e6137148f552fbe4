#pragma once
// Names that say where in the video a frame is.

#include <cstdint>
#include <string>

namespace scan {

// The moment in whole milliseconds, the nearest one; the report's times and
// the frames' names both take it, so that they agree.
std::int64_t nearest_ms(std::int64_t time_us);
// "12.480", "-0.040": the moment in seconds to the millisecond, as the
// report writes it.
std::string seconds_text(std::int64_t time_us);
// "00h00m12.480s", "01h02m03.040s": the moment to the millisecond, hours
// always written, so that names sort in time order over any night.
std::string moment_text(std::int64_t time_us);
// "storm-00h00m12.480s-f000312.jpeg": the video's stem, the moment, the
// frame number from 0 in six digits or more.
std::string frame_file_name(const std::string& stem, std::int64_t time_us, std::int64_t frame);
// Whether `name` is one that frame_file_name gives for `stem`, or gave
// before hours were always written ("storm-00m12.480s-f000312.jpeg").
bool is_frame_file_name(const std::string& stem, const std::string& name);

}  // namespace scan
