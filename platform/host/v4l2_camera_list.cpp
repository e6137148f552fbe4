// The capture devices there are and what each offers, asked of the devices
// themselves with plain calls: libv4l2 would add the formats it emulates.

#include "platform/host/v4l2_camera.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace host {
namespace {

// Repeats the call while a signal interrupts it, so a listing is not cut short by EINTR; otherwise
// the ioctl's own result comes back, -1 with errno set on failure.
int plain_ioctl(int fd, unsigned long request, void* arg) {
    int result;
    do {
        result = ::ioctl(fd, request, arg);
    } while (result == -1 && errno == EINTR);
    return result;
}

// Spells the four bytes low byte first, with the top bit of each dropped and trailing spaces
// removed, so a code padded with spaces prints short.
std::string fourcc_text(std::uint32_t f) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((f >> (8 * i)) & 0x7f);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A frame period is seconds per frame, so the rate is denominator over numerator: 1/30 gives "30"
// and 1001/30000 gives "29.97"; a zero on either side gives "?".
std::string fps_text(const v4l2_fract& period) {
    if (period.numerator == 0 || period.denominator == 0) return "?";
    if (period.denominator % period.numerator == 0) return std::to_string(period.denominator / period.numerator);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(period.denominator) / period.numerator);
    return text;
}

// Lists the rates for one format and size, stopping at the first index the driver refuses, and at
// 64 entries at most.
std::string rates(int fd, std::uint32_t format, std::uint32_t w, std::uint32_t h) {
    std::string out;
    for (std::uint32_t i = 0; i < 64; ++i) {
        v4l2_frmivalenum e{};
        e.index = i;
        e.pixel_format = format;
        e.width = w;
        e.height = h;
        if (plain_ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &e) != 0) break;
        // A range instead of a list: the longest period (max) is the lowest rate, so it is printed
        // first.
        if (e.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            return " " + fps_text(e.stepwise.max) + " to " + fps_text(e.stepwise.min) + " fps";
        out += " " + fps_text(e.discrete);
    }
    // Empty when the driver reports no intervals, so the size line then carries no " fps".
    return out.empty() ? "" : out + " fps";
}

// Opened non-blocking so queries do not wait on the device; the descriptor is closed once its
// formats are listed.
void list_device(const std::string& path, std::ostringstream& out) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        out << path << ": cannot be opened: " << std::strerror(errno) << '\n';
        return;
    }
    v4l2_capability cap{};
    plain_ioctl(fd, VIDIOC_QUERYCAP, &cap);
    // device_caps describes this node alone when the driver fills it in; otherwise the whole
    // device's capabilities stand in.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    // Only capture nodes reach here, so one without single-planar capture is taken as
    // multi-planar.
    const bool mplane = !(caps & V4L2_CAP_VIDEO_CAPTURE);
    out << path << ": " << reinterpret_cast<const char*>(cap.card) << " ("
        << reinterpret_cast<const char*>(cap.bus_info) << ")" << (mplane ? ", multi-planar" : "") << '\n';
    // Formats, then their sizes, are asked for by index until the driver refuses one; 256 bounds
    // each loop.
    for (std::uint32_t i = 0; i < 256; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = mplane ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE : V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (plain_ioctl(fd, VIDIOC_ENUM_FMT, &desc) != 0) break;
        out << "  " << fourcc_text(desc.pixelformat) << " (" << reinterpret_cast<const char*>(desc.description)
            << ")\n";
        for (std::uint32_t j = 0; j < 256; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = desc.pixelformat;
            if (plain_ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
            // A stepwise or continuous size is reported as one range entry, so it is printed once,
            // with the rates at its largest size, and the size loop ends.
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                const auto& s = size.stepwise;
                out << "    " << s.min_width << "x" << s.min_height << " to " << s.max_width << "x" << s.max_height
                    << rates(fd, desc.pixelformat, s.max_width, s.max_height) << " (at the largest)\n";
                break;
            }
            out << "    " << size.discrete.width << "x" << size.discrete.height
                << rates(fd, desc.pixelformat, size.discrete.width, size.discrete.height) << '\n';
        }
    }
    ::close(fd);
}

}  // namespace

std::vector<std::string> v4l2_capture_devices() {
    // Devices in number order, so /dev/video2 comes before /dev/video10.
    std::vector<std::pair<unsigned, std::string>> devices;
    std::error_code ec;
    // An error reading /dev ends the scan quietly, keeping what was found so far.
    for (std::filesystem::directory_iterator it("/dev", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The part after "video"; names shorter than five characters give an empty view.
        const std::string_view digits = std::string_view(name).substr(std::min<std::size_t>(name.size(), 5));
        unsigned number = 0;
        // Matched only when every character after "video" is a digit: "video10" gives 10, while
        // "video" and "video10a" are skipped.
        if (name.rfind("video", 0) == 0 && !digits.empty() &&
            std::from_chars(digits.data(), digits.data() + digits.size(), number).ptr == digits.data() + digits.size())
            devices.emplace_back(number, it->path().string());
    }
    // Pairs sort by number first, putting video2 before video10, which string order would reverse.
    std::sort(devices.begin(), devices.end());
    std::vector<std::string> paths;
    for (auto& d : devices)
        if (is_v4l2_capture_device(d.second)) paths.push_back(std::move(d.second));
    return paths;
}

std::string list_v4l2_cameras() {
    const std::vector<std::string> devices = v4l2_capture_devices();
    if (devices.empty()) return "no camera: no V4L2 capture device under /dev\n";
    std::ostringstream out;
    for (const std::string& d : devices) list_device(d, out);
    // The first device found serves as the example in the suggestion.
    out << "Choose one, and its size and rate, with FULGRENIX_CAMERA=v4l2:" << devices.front()
        << "@WIDTHxHEIGHT/FPS (size and rate may be left out).\n";
    return out.str();
}

}  // namespace host
