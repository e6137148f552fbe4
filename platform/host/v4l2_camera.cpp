#include "platform/host/v4l2_camera.h"
#include "platform/host/file_handle.h"
#include "platform/host/v4l2_picture.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace host {
namespace {

int xioctl(int fd, unsigned long request, void* arg) {
    int result;
    do {
        result = v4l2_ioctl(fd, request, arg);
    } while (result == -1 && errno == EINTR);
    return result;
}

std::uint32_t capabilities_of(const v4l2_capability& cap) {
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

// Multi-planar devices count too: libv4l2's multi-planar plugin presents
// them to the camera as single-planar ones.
bool captures_video(std::uint32_t caps) {
    return (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

// A grab waits for the camera's next picture however slow the camera is
// (at night, automatic exposure brings a webcam down to a few pictures a
// second): a slow camera slows the ticks rather than failing them. Only a
// camera that sends nothing for about two seconds, or for three of its own
// frame periods when they are longer, is taken to have stopped.
constexpr int stalled_after_ms = 2000;
constexpr int stalled_after_periods = 3;
constexpr int longest_wait_ms = 10000;
constexpr unsigned buffer_count = 3;
// How often a camera that went away is looked for again, on the session clock.
constexpr std::int64_t look_again_ms = 1000;

using steady = std::chrono::steady_clock;

// Queries the device with plain calls: cheap, and libv4l2 stays out of it
// (it reports failures of its own on the error output).
bool query_capabilities(const std::string& path, v4l2_capability& cap, int& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    int result;
    do {
        result = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
    } while (result == -1 && errno == EINTR);
    error = result == 0 ? 0 : ENOTTY;
    ::close(fd);
    return result == 0;
}

// A libv4l2 plugin can present as a camera what the kernel does not know as
// one; only libv4l2 can ask it. Not the first question: for anything else
// libv4l2 prints its failure on the error output.
bool query_through_libv4l2(const std::string& path, v4l2_capability& cap) {
    const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool known = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    v4l2_close(fd);
    return known;
}

// Why `doing` failed on the camera at `path`, in the system's words, and in
// the user's where the system's would puzzle.
[[noreturn]] void refuse(const std::string& path, const char* doing, int error) {
    if (error == EBUSY) fail("camera " + path + " is in use by another program");
    std::string why = std::strerror(error);
    if (error == ENOSPC) why = "the USB bus has no bandwidth left for it";
    fail("camera " + path + ": cannot " + doing + ": " + why);
}

// Checks the device's own capabilities and returns its name. Not libv4l2's
// capabilities: they announce read() for every device, which libv4l2
// emulates by streaming, so a device that cannot stream is refused here.
std::string check_device(const std::string& path, std::uint32_t& caps_out) {
    v4l2_capability cap{};
    int error = 0;
    if (!query_capabilities(path, cap, error)) {
        if (error != ENOTTY) refuse(path, "open the device", error);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec) || !query_through_libv4l2(path, cap))
            fail("camera " + path + ": not a V4L2 device");
    }
    const std::uint32_t caps = capabilities_of(cap);
    caps_out = caps;
    if (!captures_video(caps)) fail("camera " + path + ": not a video capture device");
    if (!(caps & V4L2_CAP_STREAMING)) fail("camera " + path + " cannot stream video");
    return reinterpret_cast<const char*>(cap.card);
}

// The other nodes named videoN in the folder of `path` whose device is
// called `card`, in number order: where a camera plugged back in may appear.
std::vector<std::string> nodes_named(const std::string& card, const std::string& path) {
    std::vector<std::pair<unsigned, std::string>> found;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string_view digits = std::string_view(name).substr(std::min<std::size_t>(name.size(), 5));
        unsigned number = 0;
        if (name.rfind("video", 0) != 0 || digits.empty() ||
            std::from_chars(digits.data(), digits.data() + digits.size(), number).ptr != digits.data() + digits.size())
            continue;
        const std::string node = it->path().string();
        v4l2_capability cap{};
        int error = 0;
        if (node != path && query_capabilities(node, cap, error) && captures_video(capabilities_of(cap)) &&
            card == reinterpret_cast<const char*>(cap.card))
            found.emplace_back(number, node);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> nodes;
    for (auto& f : found) nodes.push_back(std::move(f.second));
    return nodes;
}

// The frame rate `period` gives, e.g. "30 fps" or "29.97 fps".
std::string rate_text(const v4l2_fract& period) {
    if (period.numerator == 0 || period.denominator == 0) return "unknown rate";
    if (period.denominator % period.numerator == 0)
        return std::to_string(period.denominator / period.numerator) + " fps";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f fps", static_cast<double>(period.denominator) / period.numerator);
    return text;
}

class V4l2Camera final : public Camera {
public:
    V4l2Camera(const std::string& device, const CameraRequest& request) : request_(request) { open_device(device); }

    ~V4l2Camera() override { release(); }

    V4l2Camera(const V4l2Camera&) = delete;
    V4l2Camera& operator=(const V4l2Camera&) = delete;

    bool grab(std::int64_t now_ms, Frame& out) override {
        if (fd_ < 0 && !look_again(now_ms)) return false;
        return grab_streamed(now_ms, out);
    }

    std::string describe() const override {
        return "v4l2 " + device_ + " " + card_ + " " + std::to_string(layout_.width) + "x" +
               std::to_string(layout_.height) + " " + fourcc_name(device_format_) + " " + rate_text(period_);
    }

private:
    struct Buffer {
        void* start = MAP_FAILED;
        std::size_t length = 0;
        std::size_t used = 0;  // bytes of the last picture dequeued into it
    };

    // Opens and starts the device at `path`; throws CameraError, leaving
    // nothing open, when it cannot.
    void open_device(const std::string& path) {
        std::string card = check_device(path, check_caps_);
        fd_ = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) refuse(path, "open the device", errno);
        try {
            set_up(path);
        } catch (...) {
            release();
            throw;
        }
        device_ = path;
        card_ = std::move(card);
    }

    // A camera that went away is looked for about once a second, at its
    // node and under its name at other nodes of the same folder (plugged
    // back in, it may come back as another /dev/videoN). Until then grabs
    // deliver nothing.
    bool look_again(std::int64_t now_ms) {
        if (now_ms < next_look_ms_) return false;
        next_look_ms_ = now_ms + look_again_ms;
        if (try_open(std::string(device_))) return true;
        for (const std::string& path : nodes_named(card_, device_))
            if (try_open(path)) return true;
        return false;
    }

    bool try_open(const std::string& path) {
        try {
            open_device(path);
            return true;
        } catch (const CameraError&) {
            return false;
        }
    }

    // The device is gone: close it and look for it again in a second.
    bool lose(std::int64_t now_ms) {
        release();
        next_look_ms_ = now_ms + look_again_ms;
        return false;
    }

    // The device's own formats, as it lists them (not libv4l2's emulated ones).
    std::vector<std::uint32_t> native_formats() {
        std::vector<std::uint32_t> formats;
        for (std::uint32_t i = 0; i < 256; ++i) {
            v4l2_fmtdesc desc{};
            desc.index = i;
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (xioctl(fd_, VIDIOC_ENUM_FMT, &desc) != 0) break;
            if (!(desc.flags & V4L2_FMT_FLAG_EMULATED)) formats.push_back(desc.pixelformat);
        }
        return formats;
    }

    // Sets the asked size as a user would with v4l2-ctl: in the device's
    // current format when it offers that size, else in the first of its
    // own formats that does.
    void set_size(const std::string& path, const v4l2_format& current) {
        const unsigned w = static_cast<unsigned>(request_.width), h = static_cast<unsigned>(request_.height);
        std::vector<std::uint32_t> formats{current.fmt.pix.pixelformat};
        for (std::uint32_t f : native_formats())
            if (f != current.fmt.pix.pixelformat) formats.push_back(f);
        for (std::uint32_t f : formats) {
            v4l2_format format{};
            format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            format.fmt.pix.width = w;
            format.fmt.pix.height = h;
            format.fmt.pix.pixelformat = f;
            format.fmt.pix.field = V4L2_FIELD_NONE;
            if (xioctl(fd_, VIDIOC_S_FMT, &format) != 0) {
                if (errno == EBUSY) refuse(path, "set the picture size", errno);
                continue;
            }
            if (format.fmt.pix.width == w && format.fmt.pix.height == h) return;
        }
        fail("camera " + path + " offers no " + std::to_string(w) + "x" + std::to_string(h) +
             " pictures (fulgrenix-session --list-cameras lists the sizes it offers)");
    }

    void set_rate(const std::string& path) {
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe = {1, static_cast<std::uint32_t>(request_.fps)};
        if (xioctl(fd_, VIDIOC_S_PARM, &parm) != 0) refuse(path, "set the frame rate", errno);
    }

    // The device's frame period, when it says.
    v4l2_fract read_period() {
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_G_PARM, &parm) != 0 || !(parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME))
            return {0, 0};
        return parm.parm.capture.timeperframe;
    }

    void set_up(const std::string& path) {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_G_FMT, &format) != 0) {
            if (errno == EINVAL && (check_caps_ & V4L2_CAP_VIDEO_CAPTURE_MPLANE))
                fail("camera " + path + " is a multi-planar device, which needs libv4l2's multi-planar plugin");
            refuse(path, "read the picture format", errno);
        }
        if (request_.width > 0) {
            set_size(path, format);
            if (xioctl(fd_, VIDIOC_G_FMT, &format) != 0) refuse(path, "read the picture format", errno);
        }
        if (request_.fps > 0) set_rate(path);
        device_format_ = format.fmt.pix.pixelformat;
        multi_planar_ = (check_caps_ & V4L2_CAP_VIDEO_CAPTURE_MPLANE) && !(check_caps_ & V4L2_CAP_VIDEO_CAPTURE);
        // Layouts converted here are taken as the device sends them, which
        // gives full-range colours; anything else (MJPEG above all) is
        // decoded to BGR24 by libv4l2, keeping the device's size.
        if (!converted_here(format.fmt.pix.pixelformat)) {
            format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
            if (xioctl(fd_, VIDIOC_S_FMT, &format) != 0) refuse(path, "set the picture format", errno);
            if (format.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24)
                fail("camera " + path + " cannot deliver BGR24 pictures");
        }
        const v4l2_pix_format& pix = format.fmt.pix;
        if (pix.width < 1 || pix.height < 1 || pix.width > static_cast<unsigned>(max_frame_side) ||
            pix.height > static_cast<unsigned>(max_frame_side))
            fail("camera " + path + ": the picture size " + std::to_string(pix.width) + "x" +
                 std::to_string(pix.height) + " is not supported");
        layout_.fourcc = pix.pixelformat;
        layout_.width = static_cast<int>(pix.width);
        layout_.height = static_cast<int>(pix.height);
        layout_.stride = std::max<std::size_t>(pix.bytesperline, least_stride(pix.pixelformat, layout_.width));
        // Without a word from the driver, YUV is limited-range video; a grey
        // picture is taken as it comes, as grey cameras send full range.
        layout_.full_range = pix.quantization == V4L2_QUANTIZATION_FULL_RANGE ||
                             (pix.quantization == V4L2_QUANTIZATION_DEFAULT &&
                              (pix.colorspace == V4L2_COLORSPACE_JPEG || pix.pixelformat == V4L2_PIX_FMT_GREY));
        layout_.bt709 = pix.ycbcr_enc == V4L2_YCBCR_ENC_709 || pix.ycbcr_enc == V4L2_YCBCR_ENC_XV709 ||
                        (pix.ycbcr_enc == V4L2_YCBCR_ENC_DEFAULT && pix.colorspace == V4L2_COLORSPACE_REC709);
        // A compressed picture is whole when it decodes; an MJPEG camera
        // still needs buffers of some size.
        image_bytes_ = compressed(layout_.fourcc) ? 1 : picture_bytes(layout_);
        period_ = read_period();
        wait_ms_ = stall_wait_ms();
        start_streaming(path);
    }

    int stall_wait_ms() const {
        if (period_.numerator == 0 || period_.denominator == 0) return stalled_after_ms;
        const std::uint64_t ms = (1000ull * stalled_after_periods * period_.numerator + period_.denominator - 1) /
                                 period_.denominator;
        return static_cast<int>(std::clamp<std::uint64_t>(ms, stalled_after_ms, longest_wait_ms));
    }

    // A few memory-mapped buffers: with so few, the newest queued picture is
    // never more than a couple of frame periods old.
    void start_streaming(const std::string& path) {
        v4l2_requestbuffers request{};
        request.count = buffer_count;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &request) != 0) refuse(path, "set up capture buffers", errno);
        if (request.count < 1) fail("camera " + path + " gave no capture buffers");
        buffers_.resize(request.count);
        for (unsigned i = 0; i < request.count; ++i) {
            v4l2_buffer buf = make_buffer(i);
            if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) != 0) refuse(path, "set up capture buffers", errno);
            if (buf.length < image_bytes_)
                fail("camera " + path + ": the capture buffers are too small for " + std::to_string(layout_.width) +
                     "x" + std::to_string(layout_.height) + " pictures");
            buffers_[i].length = buf.length;
            buffers_[i].start = v4l2_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
            if (buffers_[i].start == MAP_FAILED) refuse(path, "map capture buffers", errno);
        }
        for (unsigned i = 0; i < buffers_.size(); ++i)
            if (!queue(i)) refuse(path, "queue capture buffers", errno);
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) refuse(path, "start streaming", errno);
        streaming_ = true;
    }

    static v4l2_buffer make_buffer(unsigned index) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = index;
        return buf;
    }

    bool queue(unsigned index) {
        v4l2_buffer buf = make_buffer(index);
        return xioctl(fd_, VIDIOC_QBUF, &buf) == 0;
    }

    // no_picture is a buffer the driver flagged as corrupt or that holds
    // less than a whole picture; it is queued again at once. failed is a
    // picture libv4l2 could not decode or a driver hiccup: libv4l2 has
    // queued the buffer again itself, and the next grab tries again. gone is
    // a device unplugged.
    enum class Dequeued { picture, no_picture, none_ready, failed, gone };

    Dequeued dequeue(unsigned& index) {
        v4l2_buffer buf = make_buffer(0);
        if (xioctl(fd_, VIDIOC_DQBUF, &buf) != 0) {
            if (errno == EAGAIN) return Dequeued::none_ready;
            return errno == ENODEV ? Dequeued::gone : Dequeued::failed;
        }
        if (buf.index >= buffers_.size()) return Dequeued::failed;
        index = buf.index;
        buffers_[index].used = std::min<std::size_t>(buf.bytesused, buffers_[index].length);
        if (!(buf.flags & V4L2_BUF_FLAG_ERROR) && buf.bytesused >= image_bytes_) return Dequeued::picture;
        return queue(index) ? Dequeued::no_picture : Dequeued::gone;
    }

    // Whether a picture is ready, waiting for one until `deadline` (not at
    // all once it has passed; a signal does not start the wait again);
    // gone when the device is.
    enum class Ready { picture, none, gone };

    Ready wait_ready(steady::time_point deadline) {
        pollfd p{fd_, POLLIN, 0};
        int result;
        do {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady::now()).count();
            result = ::poll(&p, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
        } while (result < 0 && errno == EINTR);
        if (result > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return Ready::gone;
        return result > 0 ? Ready::picture : Ready::none;
    }

    bool grab_streamed(std::int64_t now_ms, Frame& out) {
        // Take the pictures that are ready and keep the newest, waiting for
        // one when none is. Never more dequeues than there are buffers:
        // libv4l2 decodes a picture inside the dequeue, and when that takes a
        // frame period a new one is ready every time, so draining until none
        // is would never end. Poll comes first because a dequeue that finds
        // nothing makes libv4l2 print a line.
        const steady::time_point deadline = steady::now() + std::chrono::milliseconds(wait_ms_);
        int newest = -1;
        for (std::size_t taken = 0; taken < buffers_.size(); ++taken) {
            const Ready ready = wait_ready(newest < 0 ? deadline : steady::time_point());
            if (ready == Ready::gone) return lose(now_ms);
            if (ready == Ready::none) break;
            unsigned index = 0;
            const Dequeued d = dequeue(index);
            if (d == Dequeued::gone) return lose(now_ms);
            if (d == Dequeued::none_ready || d == Dequeued::no_picture) continue;
            if (d == Dequeued::failed) {
                if (newest >= 0 && !queue(static_cast<unsigned>(newest))) return lose(now_ms);
                return false;
            }
            if (newest >= 0 && !queue(static_cast<unsigned>(newest))) return lose(now_ms);
            newest = static_cast<int>(index);
        }
        if (newest < 0) return false;

        const Buffer& b = buffers_[static_cast<std::size_t>(newest)];
        const auto* picture = static_cast<const std::uint8_t*>(b.start);
        std::size_t bytes = b.used;
        // libv4l2's multi-planar plugin passes the plane's byte count on,
        // which counts the plane's data offset, but not the offset itself:
        // the picture is the last picture-size bytes of what the driver filled.
        // (The size the driver gives a picture may count that offset too.)
        if (multi_planar_ && !compressed(layout_.fourcc) && bytes > image_bytes_) {
            picture += bytes - image_bytes_;
            bytes = image_bytes_;
        }
        // A picture that does not decode (an MJPEG picture cut short) is
        // skipped like a flagged one; the next grab tries again.
        const bool delivered = picture_to_bgr(layout_, picture, bytes, out);
        if (!queue(static_cast<unsigned>(newest))) lose(now_ms);
        return delivered;
    }

    void release() {
        if (streaming_) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
            streaming_ = false;
        }
        for (Buffer& b : buffers_)
            if (b.start != MAP_FAILED) v4l2_munmap(b.start, b.length);
        buffers_.clear();
        if (fd_ >= 0) v4l2_close(fd_);
        fd_ = -1;
    }

    CameraRequest request_;
    std::string device_;
    std::string card_;
    std::uint32_t check_caps_ = 0;
    bool multi_planar_ = false;
    int fd_ = -1;
    PictureLayout layout_;
    std::uint32_t device_format_ = 0;
    v4l2_fract period_{0, 0};
    std::size_t image_bytes_ = 0;
    int wait_ms_ = stalled_after_ms;
    bool streaming_ = false;
    std::int64_t next_look_ms_ = 0;
    std::vector<Buffer> buffers_;
};

}  // namespace

std::unique_ptr<Camera> open_v4l2_camera(const std::string& device, const CameraRequest& request) {
    return std::make_unique<V4l2Camera>(device, request);
}

bool is_v4l2_capture_device(const std::string& path) {
    v4l2_capability cap{};
    int error = 0;
    return query_capabilities(path, cap, error) && captures_video(capabilities_of(cap));
}

}  // namespace host
