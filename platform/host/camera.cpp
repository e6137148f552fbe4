#include "platform/host/camera.h"

#include "platform/host/still_camera.h"
#include "platform/host/storm_camera.h"
#include "platform/host/v4l2_camera.h"
#include "platform/host/video_camera.h"
#include "platform/host/y4m_camera.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace host {
namespace {

[[noreturn]] void refuse(const std::string& setting, const std::string& why) {
    throw CameraError("camera setting '" + setting + "': " + why);
}

// Plain decimal digits only: no sign, no spaces, no base prefix.
template <typename Int>
bool parse_decimal(std::string_view text, Int& value) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::unique_ptr<Camera> open_storm(const std::string& setting, std::string_view args) {
    int width = 640;
    int height = 480;
    std::uint32_t seed = 1;
    if (!args.empty()) {
        const auto colon = args.find(':');
        const std::string_view size = args.substr(0, colon);
        const auto x = size.find('x');
        long long w = 0;
        long long h = 0;
        if (x == std::string_view::npos || !parse_decimal(size.substr(0, x), w) ||
            !parse_decimal(size.substr(x + 1), h))
            refuse(setting, "the frame size must be written WIDTHxHEIGHT, e.g. storm:640x480");
        if (w < 1 || h < 1 || w > max_frame_side || h > max_frame_side)
            refuse(setting, "the frame size must be between 1x1 and " + std::to_string(max_frame_side) + "x" +
                                std::to_string(max_frame_side));
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        if (colon != std::string_view::npos && !parse_decimal(args.substr(colon + 1), seed))
            refuse(setting, "the seed must be a whole number from 0 to 4294967295");
    }
    return open_storm_camera(width, height, seed);
}

// v4l2:PATH[@WxH[/FPS]]: the size and rate are set on the device before the
// program connects, as v4l2-ctl would.
std::unique_ptr<Camera> open_v4l2(const std::string& setting, std::string_view args) {
    CameraRequest request;
    const auto at = args.rfind('@');
    const std::string_view path = args.substr(0, at);
    if (path.empty()) refuse(setting, "a path must follow 'v4l2:'");
    if (at != std::string_view::npos) {
        const std::string_view want = args.substr(at + 1);
        const auto slash = want.find('/');
        const std::string_view size = want.substr(0, slash);
        const auto x = size.find('x');
        const char* form = "the size and rate must be written @WIDTHxHEIGHT or @WIDTHxHEIGHT/FPS, e.g. v4l2:/dev/video0@640x480/30";
        if (x == std::string_view::npos || !parse_decimal(size.substr(0, x), request.width) ||
            !parse_decimal(size.substr(x + 1), request.height))
            refuse(setting, form);
        if (request.width < 1 || request.height < 1 || request.width > max_frame_side || request.height > max_frame_side)
            refuse(setting, "the frame size must be between 1x1 and " + std::to_string(max_frame_side) + "x" +
                                std::to_string(max_frame_side));
        if (slash != std::string_view::npos &&
            (!parse_decimal(want.substr(slash + 1), request.fps) || request.fps < 1 || request.fps > 1000))
            refuse(setting, "the frame rate must be a whole number of frames a second from 1 to 1000");
    }
    try {
        return open_v4l2_camera(std::string(path), request);
    } catch (const CameraError& e) {
        refuse(setting, e.what());
    }
}

}  // namespace

std::unique_ptr<Camera> open_camera(const std::string& setting) {
    if (setting == "none") return nullptr;
    const auto colon = setting.find(':');
    const std::string kind = setting.substr(0, colon);
    const std::string_view args =
        colon == std::string::npos ? std::string_view() : std::string_view(setting).substr(colon + 1);

    if (kind == "storm") {
        if (colon != std::string::npos && args.empty()) refuse(setting, "nothing follows 'storm:'");
        return open_storm(setting, args);
    }

    if (kind == "v4l2") return open_v4l2(setting, args);

    using Opener = std::unique_ptr<Camera> (*)(const std::string&);
    static constexpr std::pair<std::string_view, Opener> file_kinds[] = {
        {"still", open_still_camera}, {"y4m", open_y4m_camera},
        {"video", open_video_camera}, {"frames", open_frames_camera}};
    for (const auto& [name, opener] : file_kinds) {
        if (kind != name) continue;
        if (args.empty()) refuse(setting, "a path must follow '" + kind + ":'");
        // Reading a pipe or a device as a recording would wait for ever or
        // never end; a missing file is the opener's to report.
        struct stat st {};
        if (kind != "v4l2" && ::stat(std::string(args).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            refuse(setting, std::string(args) + " is not a regular file (" +
                                (S_ISFIFO(st.st_mode)  ? "a pipe"
                                 : S_ISDIR(st.st_mode) ? "a folder"
                                                       : "a device") +
                                ")");
        try {
            return opener(std::string(args));
        } catch (const CameraError& e) {
            refuse(setting, e.what());
        }
    }
    refuse(setting,
           "unknown camera; use v4l2:/dev/videoN[@WxH[/FPS]], storm[:WxH[:seed]], still:FILE, y4m:FILE, video:FILE, "
           "frames:FILE or none");
}

std::string default_camera_setting() {
    const std::vector<std::string> devices = v4l2_capture_devices();
    return devices.empty() ? "none" : "v4l2:" + devices.front();
}

}  // namespace host
