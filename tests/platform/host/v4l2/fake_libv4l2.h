#pragma once
// A stand-in for libv4l2, linked into the V4L2 camera in place of the real
// library, so the camera's streaming code runs without a camera. It answers
// the calls the camera makes as libv4l2 1.22 does on a USB camera whose
// pictures it converts to BGR24, and each test scripts what the camera sends: pictures
// ready now or arriving while the camera waits, their flags and byte
// counts, errors at each setup step and at dequeue, unplug and replug.
//
// A device is a pipe: the camera's descriptor is its read end, readable
// while a picture is ready, so the camera's real poll() sees what a driver
// would show (POLLIN, POLLHUP when hung up, POLLERR when unplugged). The
// plain capability query that the camera makes without libv4l2 and poll()
// itself are reached through the linker's --wrap.
//
// What the camera does wrong with the driver's rules (a buffer queued
// twice or never given back, a mapping or a descriptor left behind, closed
// twice) is collected in problems().

#include <linux/videodev2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fake_v4l2 {

enum class Step { g_fmt, s_fmt, reqbufs, querybuf, mmap, qbuf, streamon };

struct Fault {
    Step step;
    int error;
    int nth = 1;  // which call of the step fails (counted per open)
};

// What a device is and does, set when it is plugged in.
struct DeviceScript {
    std::string card = "Fake Camera";
    std::uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;  // the device's own
    int width = 64;
    int height = 48;
    std::uint32_t row_padding = 0;  // bytes after each row of the delivered picture
    // Bytes before the picture in each buffer, counted in its byte count: a
    // plane's data offset, which libv4l2's multi-planar plugin drops.
    std::uint32_t data_offset = 0;
    // The device's own format: one only libv4l2 converts (Bayer), so the
    // camera asks libv4l2 for BGR24, which it answers with answered_format.
    std::uint32_t device_format = V4L2_PIX_FMT_SGRBG8;
    std::uint32_t answered_format = V4L2_PIX_FMT_BGR24;
    // Seconds per frame; 0 when the device has none. Any rate asked for is
    // granted.
    std::uint32_t interval_numerator = 1;
    std::uint32_t interval_denominator = 30;
    std::uint32_t granted_buffers = 0;  // 0: as many as asked
    std::uint32_t buffer_length = 0;    // 0: the picture's size
    bool repaint = true;                // paint each picture (off: pictures keep their first paint)
    std::vector<Fault> faults;
};

// What one picture the device fills is.
enum class Picture { whole, error_flag, short_of_bytes, empty };

class Driver {
public:
    // A fresh driver with no device and no problem.
    void reset();

    // Creates the file `path` as a device node and plugs the device in.
    void plug(const std::string& path, const DeviceScript& script = {});
    // The device goes away: its node disappears, its open descriptor polls
    // POLLERR and every call on it fails with ENODEV.
    void unplug(const std::string& path);
    // The driver hangs up the open stream (poll reports POLLHUP); the node stays.
    void hang_up(const std::string& path);

    // Pictures the device fills now into its queued buffers, oldest first,
    // on the stream opened last.
    void ready(const std::vector<Picture>& pictures);
    void ready(int whole_pictures) {
        ready(std::vector<Picture>(static_cast<std::size_t>(whole_pictures), Picture::whole));
    }
    // Whole pictures that arrive once the camera waits (polls with a timeout
    // while none is ready).
    void arrive_during_wait(int whole_pictures);
    // A new picture is ready whenever one is dequeued, as when libv4l2's
    // decoding takes a frame period.
    void always_ready(bool on);
    // The next dequeues fail with these errors, in order (0: that one does
    // not). EIO consumes the oldest ready picture and requeues its buffer,
    // as libv4l2 does.
    void fail_dequeues(const std::vector<int>& errors);
    // The next `count` waits are interrupted by a signal after a few milliseconds.
    void interrupt_waits(int count);

    // Marks the start of a grab: the per-grab counts start again.
    void begin_grab();
    // Reports a problem for any buffer dequeued and not given back on a
    // stream that is still there.
    void check_given_back();

    int dequeues_this_grab() const;
    // Dequeues that found no picture (libv4l2 prints a line for each when
    // it is not converting).
    int empty_dequeues() const;
    // The sequence number of the last whole picture dequeued.
    unsigned last_whole_dequeued() const;
    // The timeouts the camera passed to poll() on a device, in order.
    std::vector<int> poll_timeouts() const;
    int opens_of(const std::string& path) const;
    int closes_of(const std::string& path) const;
    std::size_t open_streams() const;
    std::size_t live_mappings() const;
    std::vector<std::string> problems() const;
};

Driver& driver();

// The picture number `sequence` as the device paints it, rows packed.
std::vector<std::uint8_t> picture(unsigned sequence, int width, int height);
// The sequence number whose picture `bgr` is, or -1 when it is none.
int picture_number(const std::vector<std::uint8_t>& bgr, int width, int height);

}  // namespace fake_v4l2
