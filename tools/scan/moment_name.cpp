/*
 * Turns microsecond times into text, all through nearest_ms, so the report's seconds and the file
 * names round alike. is_frame_file_name checks a name's shape loosely enough to accept every name
 * frame_file_name makes.
 */
#include "tools/scan/moment_name.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace scan {

std::int64_t nearest_ms(std::int64_t time_us) {
    // Halves round away from zero: 1500 µs gives 2 ms, -1500 gives -2, and -1499 gives -1.
    return time_us >= 0 ? (time_us + 500) / 1000 : -((-time_us + 500) / 1000);
}

std::string seconds_text(std::int64_t time_us) {
    // The sign is written separately, because -40 ms would otherwise lose it: its whole-seconds
    // part, -40 / 1000, is 0.
    const std::int64_t ms = nearest_ms(time_us), whole = ms < 0 ? -ms : ms;
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%03lld", ms < 0 ? "-" : "", static_cast<long long>(whole / 1000),
                  static_cast<long long>(whole % 1000));
    return text;
}

std::string moment_text(std::int64_t time_us) {
    // A negative time is written as the start of the video.
    const std::int64_t ms = nearest_ms(std::max<std::int64_t>(time_us, 0));
    const long long hours = ms / 3600000, minutes = ms / 60000 % 60, seconds = ms / 1000 % 60, millis = ms % 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%02lldh%02lldm%02lld.%03llds", hours, minutes, seconds, millis);
    return text;
}

std::string frame_file_name(const std::string& stem, std::int64_t time_us, std::int64_t frame) {
    char number[32];
    // The %06lld pads to six digits but grows past them: frame 1234567 gives f1234567.
    std::snprintf(number, sizeof number, "f%06lld", static_cast<long long>(frame));
    return stem + "-" + moment_text(time_us) + "-" + number + ".jpeg";
}

bool is_frame_file_name(const std::string& stem, const std::string& name) {
    const std::string suffix = ".jpeg";
    // The name must be longer than stem, dash and suffix together, start with the stem and a dash,
    // and end in .jpeg.
    if (name.size() <= stem.size() + 1 + suffix.size() || name.compare(0, stem.size(), stem) != 0 ||
        name[stem.size()] != '-' || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    // What lies between: a moment of digits, h, m, a dot and s, then -f and digits.
    const std::string middle = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - suffix.size());
    const std::size_t f = middle.rfind("-f");
    // The last "-f" must have a moment before it ending in s, and at least one character after it.
    if (f == std::string::npos || f == 0 || f + 2 == middle.size() || middle[f - 1] != 's') return false;
    for (std::size_t i = f + 2; i < middle.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(middle[i]))) return false;
    // Only the moment's characters are checked, not their order, so both the older and the newer
    // forms pass.
    for (std::size_t i = 0; i < f; ++i)
        if (!std::isdigit(static_cast<unsigned char>(middle[i])) &&
            std::string("hm.s").find(middle[i]) == std::string::npos)
            return false;
    return true;
}

}  // namespace scan
