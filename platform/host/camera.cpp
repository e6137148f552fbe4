/*
 * Turns a camera setting such as storm:640x480:7 or v4l2:/dev/video0@640x480/30 into an open
 * Camera, choosing a backend from one table by the text before the first colon. Each backend's
 * create function parses its own argument, checks sizes against max_frame_side and the rate
 * against 1 to 1000, and throws CameraError through refuse, which puts the quoted setting in front
 * and cuts a long path where the reason repeats it. Errors from the device and file openers are
 * caught and rethrown the same way, so every message names the setting. The default setting walks
 * the same table in order and takes the first available backend; the table ends at none, which is
 * always available.
 */
#include "platform/host/camera.h"

#include "command_line/command_line.h"
#include "platform/host/still_camera.h"
#include "platform/host/storm_camera.h"
#include "platform/host/v4l2_camera.h"
#include "platform/host/video_camera.h"
#include "platform/host/y4m_camera.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace host {
namespace {

// What follows the colon of a setting; nothing when it has none.
std::optional<std::string_view> argument(const std::string& setting) {
    // A trailing colon gives an empty view, not nothing, so callers can tell storm: from storm.
    const auto colon = setting.find(':');
    if (colon == std::string::npos) return std::nullopt;
    return std::string_view(setting).substr(colon + 1);
}

// A huge setting is told by its start, and so is its path where the reason
// repeats it (an opener's message names the file it could not open).
[[noreturn]] void refuse(const std::string& setting, const std::string& why) {
    const std::optional<std::string_view> path = argument(setting);
    // The path is all the text after the first colon, so for v4l2 it includes any @WxH part;
    // cut_mentions leaves why unchanged when that text is short.
    throw CameraError("camera setting " + command_line::quoted(setting) + ": " +
                      (path ? command_line::cut_mentions(why, *path) : why));
}

// Plain decimal digits only: no sign, no spaces, no base prefix.
template <typename Int>
bool parse_decimal(std::string_view text, Int& value) {
    // The digit check comes first because from_chars accepts a leading minus for signed types; an
    // empty string is refused too.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow gives errc::result_out_of_range, so 4294967296 read into a uint32_t seed is
    // refused.
    return ec == std::errc() && end == text.data() + text.size();
}

[[noreturn]] void refuse_unknown(const std::string& setting) {
    refuse(setting,
           "unknown camera; use v4l2:/dev/videoN[@WxH[/FPS]], storm[:WxH[:seed]], still:FILE, y4m:FILE, video:FILE, "
           "frames:FILE or none");
}

bool only_when_named() { return false; }

bool always() { return true; }

bool has_capture_device() { return !v4l2_capture_devices().empty(); }

// storm[:WxH[:seed]]
std::unique_ptr<Camera> create_storm(const std::string& setting) {
    // The defaults for bare storm: 640x480 with seed 1.
    int width = 640;
    int height = 480;
    std::uint32_t seed = 1;
    if (const std::optional<std::string_view> args = argument(setting)) {
        if (args->empty()) refuse(setting, "nothing follows 'storm:'");
        // storm:800x600:9 splits into the size 800x600 and the seed 9; with no second colon the
        // whole argument is the size.
        const auto colon = args->find(':');
        const std::string_view size = args->substr(0, colon);
        const auto x = size.find('x');
        // Read as long long so that a side such as 99999999999 fails the range check below instead
        // of overflowing int.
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
        // A seed needs a size before it: storm::5 leaves an empty size and is refused by the size
        // check.
        if (colon != std::string_view::npos && !parse_decimal(args->substr(colon + 1), seed))
            refuse(setting, "the seed must be a whole number from 0 to 4294967295");
    }
    return open_storm_camera(width, height, seed);
}

// v4l2:PATH[@WxH[/FPS]]: the size and rate are set on the device before the
// program connects, as v4l2-ctl would.
std::unique_ptr<Camera> create_v4l2(const std::string& setting) {
    // Bare v4l2 gives an empty argument and is refused below as having no path.
    const std::string_view args = argument(setting).value_or(std::string_view());
    CameraRequest request;
    // The last @ splits path from size, so v4l2:/dev/a@b@640x480 opens /dev/a@b at 640x480.
    const auto at = args.rfind('@');
    // With no @, substr up to npos keeps the whole argument as the path.
    const std::string_view path = args.substr(0, at);
    if (path.empty()) refuse(setting, "a path must follow 'v4l2:'");
    if (at != std::string_view::npos) {
        const std::string_view want = args.substr(at + 1);
        const auto slash = want.find('/');
        const std::string_view size = want.substr(0, slash);
        const auto x = size.find('x');
        const char* form =
            "the size and rate must be written @WIDTHxHEIGHT or @WIDTHxHEIGHT/FPS, e.g. v4l2:/dev/video0@640x480/30";
        if (x == std::string_view::npos || !parse_decimal(size.substr(0, x), request.width) ||
            !parse_decimal(size.substr(x + 1), request.height))
            refuse(setting, form);
        if (request.width < 1 || request.height < 1 || request.width > max_frame_side ||
            request.height > max_frame_side)
            refuse(setting, "the frame size must be between 1x1 and " + std::to_string(max_frame_side) + "x" +
                                std::to_string(max_frame_side));
        // The rate is optional: @640x480 leaves request.fps untouched.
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

// KIND:FILE, a recording or a picture read by `open`.
template <std::unique_ptr<Camera> (*open)(const std::string&)>
std::unique_ptr<Camera> create_from_file(const std::string& setting) {
    // Bare still, or still: with nothing after it, both give an empty path, and the message names
    // the kind, e.g. "still:".
    const std::string path(argument(setting).value_or(std::string_view()));
    if (path.empty()) refuse(setting, "a path must follow '" + setting.substr(0, setting.find(':')) + ":'");
    // Reading a pipe or a device as a recording would wait for ever or
    // never end; a missing file is the opener's to report.
    struct stat st {};
    // A failed stat falls through, so the opener reports a missing file in its own words; anything
    // neither pipe nor folder is described as a device.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        refuse(setting, path + " is not a regular file (" +
                            (S_ISFIFO(st.st_mode)  ? "a pipe"
                             : S_ISDIR(st.st_mode) ? "a folder"
                                                   : "a device") +
                            ")");
    try {
        return open(path);
    } catch (const CameraError& e) {
        refuse(setting, e.what());
    }
}

std::unique_ptr<Camera> create_none(const std::string& setting) {
    // Only the exact word: none:x reaches here by its kind and is refused as unknown.
    if (setting != "none") refuse_unknown(setting);
    // Null is the camera that none stands for.
    return nullptr;
}

}  // namespace

const std::vector<CameraBackend>& camera_backends() {
    static const std::vector<CameraBackend> backends = {
        {"v4l2", has_capture_device, create_v4l2},
        {"storm", only_when_named, create_storm},
        {"still", only_when_named, create_from_file<open_still_camera>},
        {"y4m", only_when_named, create_from_file<open_y4m_camera>},
        {"video", only_when_named, create_from_file<open_video_camera>},
        {"frames", only_when_named, create_from_file<open_frames_camera>},
        // Always there, so that the default ends with it.
        {"none", always, create_none},
    };
    return backends;
}

std::unique_ptr<Camera> open_camera(const std::string& setting) {
    // Without a colon the whole setting is the kind; an empty setting matches no name and is
    // refused.
    const std::string kind = setting.substr(0, setting.find(':'));
    for (const CameraBackend& backend : camera_backends())
        if (kind == backend.name) return backend.create(setting);
    // refuse_unknown never returns, so no return is needed after it.
    refuse_unknown(setting);
}

std::string default_camera_setting() {
    for (const CameraBackend& backend : camera_backends()) {
        if (!backend.available()) continue;
        // Only v4l2 needs a device named; any other available backend, which in this table can
        // only be none, is returned by name alone.
        if (backend.name != std::string_view("v4l2")) return backend.name;
        // The device itself is named, so that the driver list says which.
        const std::vector<std::string> devices = v4l2_capture_devices();
        if (!devices.empty()) return "v4l2:" + devices.front();
    }
    // Not reached while none stays in the table as always available.
    return "none";
}

}  // namespace host
