#pragma once
// When a saved frame was filmed, told to photo software the way cameras
// tell it: EXIF's DateTimeOriginal with its offset and milliseconds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scan {

// A moment on the clock of where it was filmed.
struct FilmedTime {
    std::int64_t utc_us = 0;  // microseconds since 1970-01-01 UTC
    int offset_minutes = 0;   // of the local clock from UTC
};

// An ISO 8601 moment as video files carry it: "2026-07-14T21:03:11.000000Z",
// "2026-07-14T23:03:11+0200", "2026-07-14 21:03:11"; nothing when it is
// not one.
std::optional<FilmedTime> parse_filmed_time(const std::string& text);

// "2026:07:14 21:03:11", "+00:00", "480": DateTimeOriginal,
// OffsetTimeOriginal and SubSecTimeOriginal of a moment.
struct ExifTexts {
    std::string date_time;
    std::string offset;
    std::string subsec;
};
ExifTexts exif_texts(const FilmedTime& t);

// A JPEG file (SOI, then a JFIF APP0) with an EXIF APP1 segment carrying the
// moment put right after its APP0. A file of another shape is returned as
// it came.
std::vector<std::uint8_t> with_exif_time(const std::vector<std::uint8_t>& jpeg, const FilmedTime& t);

}  // namespace scan
