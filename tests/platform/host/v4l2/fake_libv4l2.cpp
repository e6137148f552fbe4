/*
 * Stands in for libv4l2 inside the test process: v4l2_open, close, ioctl, mmap and munmap act on
 * one process-wide State instead of a device. Each open device is a nonblocking pipe whose read
 * end is the descriptor handed out; the pipe is readable while a filled buffer waits, so a real
 * poll() sees pictures arrive. Buffers go idle, then queued by QBUF, done by the Driver's filling,
 * dequeued by DQBUF, and back to queued. The Driver methods let tests plug devices, script
 * pictures, faults and errors, and read back counters and a list of problems. The wrapped ioctl
 * and poll intercept the camera's plain calls.
 */
#include "fake_libv4l2.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include <fcntl.h>
#include <libv4l2.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// With the linker's --wrap option, the __real_ names reach the system's own ioctl and poll.
extern "C" int __real_ioctl(int fd, unsigned long request, ...);
extern "C" int __real_poll(pollfd* fds, nfds_t count, int timeout);

namespace fake_v4l2 {
namespace {

// Sizes the per-stream call counters, one per Step value up to streamon.
constexpr int step_count = static_cast<int>(Step::streamon) + 1;
// A grab that dequeues this often has lost its way; the fake stops it.
constexpr int runaway_dequeues = 50;

// Shared by every stream opened on it; node_dev and node_ino identify its file so the wrapped
// ioctl can recognise a descriptor opened on the node.
struct Device {
    std::string path;
    DeviceScript script;
    bool plugged = true;
    dev_t node_dev = 0;
    ino_t node_ino = 0;
};

// idle after REQBUFS or STREAMOFF, queued while waiting to be filled, done while filled and
// waiting to be dequeued, dequeued while the camera holds it.
enum class Held { idle, queued, done, dequeued };

struct Buffer {
    std::vector<std::uint8_t> memory;
    Held held = Held::idle;
    unsigned sequence = 0;
    Picture kind = Picture::whole;
};

// One per open descriptor, keyed by fd. `signalled` tells whether a byte sits in the pipe. `calls`
// counts each step for scripted faults. `offset_step` is the page-rounded buffer length that mmap
// offsets are multiples of. `queued` and `done` are FIFO queues of buffer indices.
struct Stream {
    std::shared_ptr<Device> device;
    int fd = -1;      // the camera's end of the pipe
    int writer = -1;  // the driver's end
    bool signalled = false;
    bool gone = false;
    bool streaming = false;
    int calls[step_count] = {};
    int width = 0;
    int height = 0;
    std::uint32_t stride = 0;
    std::uint32_t sizeimage = 0;
    std::size_t offset_step = 0;
    std::vector<Buffer> buffers;
    std::deque<unsigned> queued;
    std::deque<unsigned> done;
    unsigned next_sequence = 1;
};

struct Mapping {
    int fd;
    std::size_t length;
};

// last_fd is the newest open stream, the one ready and always_ready act on. Each DQBUF takes one
// entry from dequeue_errors. `arriving` and `interrupts` are used up by the wrapped poll.
struct State {
    std::vector<std::shared_ptr<Device>> devices;
    std::map<int, Stream> streams;
    std::map<void*, Mapping> mappings;
    std::map<std::string, int> opens;
    std::map<std::string, int> closes;
    int last_fd = -1;
    bool always = false;
    std::deque<int> dequeue_errors;
    int arriving = 0;
    int interrupts = 0;
    int dequeues = 0;
    int empty_dequeues = 0;
    unsigned last_whole = 0;
    std::vector<int> poll_timeouts;
    std::vector<std::string> problems;
};

// A function-local static, so the state exists before any of the intercepted calls first touch it.
State& state() {
    static State s;
    return s;
}

void problem(const std::string& what) { state().problems.push_back(what); }

// The unsigned sum is cut to its low byte by the cast.
std::uint8_t pattern(unsigned sequence, int x, int y, int c) {
    return static_cast<std::uint8_t>(sequence * 37u + static_cast<unsigned>(y) * 11u + static_cast<unsigned>(x) * 3u +
                                     static_cast<unsigned>(c));
}

// An error_flag buffer is all 0xff. Otherwise every byte is first set to 0xee, and pixels are
// written from data_offset at `stride` bytes per row, so each row's padding keeps 0xee. Width 2
// with padding 2 gives stride 8, and bytes 6 and 7 of each row stay 0xee.
void paint(const Stream& s, Buffer& b) {
    if (b.kind == Picture::error_flag) {  // garbled, and bright
        std::fill(b.memory.begin(), b.memory.end(), 0xff);
        return;
    }
    std::fill(b.memory.begin(), b.memory.end(), 0xee);  // padding stays this
    // A buffer the driver made too small holds what fits.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t at = s.device->script.data_offset + static_cast<std::size_t>(y) * s.stride +
                                       static_cast<std::size_t>(x) * 3 + c;
                if (at < b.memory.size()) b.memory[at] = pattern(b.sequence, x, y, c);
            }
}

// Needs a queued buffer; every caller checks. Without `repaint`, the buffer keeps what REQBUFS
// painted, which is sequence 0's pattern.
void fill(Stream& s, Picture kind) {
    const unsigned i = s.queued.front();
    s.queued.pop_front();
    Buffer& b = s.buffers[i];
    b.held = Held::done;
    b.sequence = s.next_sequence++;
    b.kind = kind;
    if (s.device->script.repaint) paint(s, b);
    s.done.push_back(i);
}

// The pipe is readable exactly while a picture is ready.
void sync(Stream& s) {
    // A gone stream's writer is closed, so the pipe is left alone.
    if (s.gone) return;
    // In always-ready mode a buffer is filled whenever the camera would otherwise find nothing
    // done.
    if (state().always && s.streaming && s.done.empty() && !s.queued.empty()) fill(s, Picture::whole);
    const bool ready = !s.done.empty();
    char c = 'x';
    // At most one byte ever sits in the pipe; a failed write leaves `signalled` false so the next
    // sync tries again.
    if (ready && !s.signalled) s.signalled = ::write(s.writer, &c, 1) == 1;
    if (!ready && s.signalled) s.signalled = ::read(s.fd, &c, 1) != 1;
}

enum class Gone { hung_up, unplugged };

// The descriptor number stays open either way, so the camera's later close still finds it.
// Unplugging swaps in a readerless pipe end through dup2, and closing the writer makes the read
// end report POLLHUP.
void go(Stream& s, Gone how) {
    if (s.gone) return;
    s.gone = true;
    if (how == Gone::unplugged) {
        // The camera's descriptor becomes a pipe end without a reader: POLLERR.
        int p[2];
        if (::pipe2(p, O_CLOEXEC) == 0) {
            ::close(p[0]);
            ::dup2(p[1], s.fd);
            ::close(p[1]);
        }
    }
    ::close(s.writer);  // the read end polls POLLHUP
    s.writer = -1;
}

// The pointer stays valid until that entry is erased, since std::map does not move its elements.
Stream* stream_of(int fd) {
    const auto it = state().streams.find(fd);
    return it == state().streams.end() ? nullptr : &it->second;
}

// Unplugged devices are skipped, so plugging the same path again gives a fresh device.
std::shared_ptr<Device> plugged(const std::string& path) {
    for (const auto& d : state().devices)
        if (d->plugged && d->path == path) return d;
    return nullptr;
}

// Every call is counted, failed ones included, and a fault fires only on the call whose count
// equals its `nth`. A reqbufs fault with nth 2 fails only the second REQBUFS; errno carries the
// fault's error.
bool faulted(Stream& s, Step step) {
    const int n = ++s.calls[static_cast<int>(step)];
    for (const Fault& f : s.device->script.faults)
        if (f.step == step && f.nth == n) {
            errno = f.error;
            return true;
        }
    return false;
}

int fail(int error) {
    errno = error;
    return -1;
}

// The final byte of each name stays zero from `cap = {}` because strncpy writes at most size - 1.
// Setting V4L2_CAP_DEVICE_CAPS tells the caller device_caps is filled in.
int query_capabilities(const Device& d, v4l2_capability& cap, std::uint32_t extra) {
    cap = {};
    std::strncpy(reinterpret_cast<char*>(cap.driver), "uvcvideo", sizeof cap.driver - 1);
    std::strncpy(reinterpret_cast<char*>(cap.card), d.script.card.c_str(), sizeof cap.card - 1);
    cap.device_caps = d.script.caps | extra;
    cap.capabilities = cap.device_caps | V4L2_CAP_DEVICE_CAPS;
    return 0;
}

int dequeue(Stream& s, v4l2_buffer& buf) {
    State& st = state();
    // The counter is reset by begin_grab, so the limit applies to a single grab.
    if (++st.dequeues > runaway_dequeues) {
        problem("a grab dequeues without end");
        return fail(EIO);
    }
    const int error = st.dequeue_errors.empty() ? 0 : st.dequeue_errors.front();
    if (!st.dequeue_errors.empty()) st.dequeue_errors.pop_front();
    if (error != 0) {
        // An EIO with a filled buffer waiting puts that buffer back in the queue, so its picture
        // is lost and the buffer can be filled again.
        if (error == EIO && !s.done.empty()) {
            const unsigned i = s.done.front();
            s.done.pop_front();
            s.buffers[i].held = Held::queued;
            s.queued.push_back(i);
        }
        if (error == ENODEV) go(s, Gone::unplugged);
        sync(s);
        return fail(error);
    }
    // Nothing filled yet: the nonblocking answer, counted for tests that check needless dequeues.
    if (s.done.empty()) {
        ++st.empty_dequeues;
        return fail(EAGAIN);
    }
    const unsigned i = s.done.front();
    s.done.pop_front();
    Buffer& b = s.buffers[i];
    b.held = Held::dequeued;
    buf.index = i;
    buf.sequence = b.sequence;
    buf.field = V4L2_FIELD_NONE;
    buf.length = static_cast<std::uint32_t>(b.memory.size());
    buf.flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
    // A whole picture reports sizeimage + data_offset bytes; short_of_bytes reports one row fewer
    // and empty reports none. Only whole pictures update last_whole.
    buf.bytesused = s.sizeimage + s.device->script.data_offset;
    if (b.kind == Picture::error_flag) buf.flags |= V4L2_BUF_FLAG_ERROR;
    if (b.kind == Picture::short_of_bytes) buf.bytesused -= s.stride;
    if (b.kind == Picture::empty) buf.bytesused = 0;
    if (b.kind == Picture::whole) st.last_whole = b.sequence;
    sync(s);
    return 0;
}

int control(Stream& s, unsigned long request, void* arg) {
    const DeviceScript& script = s.device->script;
    // After a hang-up or unplug every request fails with ENODEV.
    if (s.gone) return fail(ENODEV);
    switch (request) {
        case VIDIOC_QUERYCAP:  // libv4l2 announces read() whatever the device can do
            return query_capabilities(*s.device, *static_cast<v4l2_capability*>(arg), V4L2_CAP_READWRITE);
        case VIDIOC_G_FMT: {
            if (faulted(s, Step::g_fmt)) return -1;
            v4l2_pix_format& pix = static_cast<v4l2_format*>(arg)->fmt.pix;
            pix = {};
            pix.width = static_cast<std::uint32_t>(script.width);
            pix.height = static_cast<std::uint32_t>(script.height);
            pix.pixelformat = script.device_format;
            pix.field = V4L2_FIELD_NONE;
            pix.sizeimage = pix.width * pix.height;
            return 0;
        }
        case VIDIOC_S_FMT: {
            if (faulted(s, Step::s_fmt)) return -1;
            // The asked size is ignored; the script's size is answered. A BGR24 request gets
            // `answered_format`, anything else the device format. Width 640, no padding: stride
            // 1920, sizeimage 1920 * 480 = 921600.
            v4l2_pix_format& pix = static_cast<v4l2_format*>(arg)->fmt.pix;
            s.width = script.width;
            s.height = script.height;
            s.stride = static_cast<std::uint32_t>(script.width) * 3 + script.row_padding;
            s.sizeimage = s.stride * static_cast<std::uint32_t>(script.height);
            pix.width = static_cast<std::uint32_t>(s.width);
            pix.height = static_cast<std::uint32_t>(s.height);
            pix.pixelformat = pix.pixelformat == V4L2_PIX_FMT_BGR24 ? script.answered_format : script.device_format;
            pix.bytesperline = s.stride;
            pix.sizeimage = s.sizeimage;
            pix.field = V4L2_FIELD_NONE;
            return 0;
        }
        case VIDIOC_G_PARM: {
            // A script with no frame interval stands for a device without rate control.
            if (script.interval_numerator == 0) return fail(ENOTTY);
            v4l2_captureparm& capture = static_cast<v4l2_streamparm*>(arg)->parm.capture;
            capture = {};
            capture.capability = V4L2_CAP_TIMEPERFRAME;
            capture.timeperframe = {script.interval_numerator, script.interval_denominator};
            return 0;
        }
        case VIDIOC_S_PARM: {
            // Any rate asked for is granted, as a device with continuous intervals would.
            if (script.interval_numerator == 0) return fail(ENOTTY);
            v4l2_captureparm& capture = static_cast<v4l2_streamparm*>(arg)->parm.capture;
            // Stored in the device's script, so a later G_PARM, on this or another open, reads the
            // new rate.
            s.device->script.interval_numerator = capture.timeperframe.numerator;
            s.device->script.interval_denominator = capture.timeperframe.denominator;
            capture.capability = V4L2_CAP_TIMEPERFRAME;
            return 0;
        }
        case VIDIOC_REQBUFS: {
            if (faulted(s, Step::reqbufs)) return -1;
            auto& request_ = *static_cast<v4l2_requestbuffers*>(arg);
            // Buffers cannot be reallocated while this descriptor has any mapping or is streaming.
            for (const auto& [start, m] : state().mappings)
                if (m.fd == s.fd) return fail(EBUSY);
            if (s.streaming) return fail(EBUSY);
            unsigned count = request_.count;
            if (script.granted_buffers != 0) count = std::min(count, script.granted_buffers);
            const std::size_t length = script.buffer_length ? script.buffer_length : s.sizeimage + script.data_offset;
            // Rounded up to whole 4096-byte pages: a length of 1000 gives 4096, 921600 stays
            // 921600.
            s.offset_step = (length + 4095) / 4096 * 4096;
            // All earlier buffers are replaced, so a count of 0 leaves none.
            s.buffers.assign(count, Buffer{});
            s.queued.clear();
            s.done.clear();
            for (Buffer& b : s.buffers) {
                b.memory.assign(length, 0);
                paint(s, b);
            }
            request_.count = count;
            return 0;
        }
        case VIDIOC_QUERYBUF: {
            if (faulted(s, Step::querybuf)) return -1;
            auto& buf = *static_cast<v4l2_buffer*>(arg);
            if (buf.index >= s.buffers.size()) return fail(EINVAL);
            buf.length = static_cast<std::uint32_t>(s.buffers[buf.index].memory.size());
            // mmap divides this offset by offset_step to find the buffer again.
            buf.m.offset = static_cast<std::uint32_t>(buf.index * s.offset_step);
            return 0;
        }
        case VIDIOC_QBUF: {
            auto& buf = *static_cast<v4l2_buffer*>(arg);
            if (buf.index >= s.buffers.size() || buf.memory != V4L2_MEMORY_MMAP) return fail(EINVAL);
            Buffer& b = s.buffers[buf.index];
            // Checked before the scripted fault, so a fault cannot hide a double queueing.
            if (b.held == Held::queued || b.held == Held::done) {
                problem("buffer " + std::to_string(buf.index) + " queued twice");
                return fail(EINVAL);
            }
            if (faulted(s, Step::qbuf)) return -1;
            b.held = Held::queued;
            s.queued.push_back(buf.index);
            sync(s);
            return 0;
        }
        case VIDIOC_DQBUF: return dequeue(s, *static_cast<v4l2_buffer*>(arg));
        case VIDIOC_STREAMON:
            // Streaming starts, and sync lets always-ready mode fill a buffer at once.
            if (faulted(s, Step::streamon)) return -1;
            s.streaming = true;
            sync(s);
            return 0;
        case VIDIOC_STREAMOFF:
            // Never faulted. Buffers still held by the camera are reported, then every buffer
            // returns to idle.
            for (std::size_t i = 0; i < s.buffers.size(); ++i) {
                if (s.buffers[i].held == Held::dequeued) problem("buffer " + std::to_string(i) + " not given back");
                s.buffers[i].held = Held::idle;
            }
            s.queued.clear();
            s.done.clear();
            s.streaming = false;
            sync(s);
            return 0;
        default: return fail(ENOTTY);
    }
}

}  // namespace

// Both pipe ends of every open stream are closed before the state is replaced; mappings are simply
// forgotten.
void Driver::reset() {
    State& st = state();
    for (auto& [fd, s] : st.streams) {
        ::close(fd);
        if (s.writer >= 0) ::close(s.writer);
    }
    st = State{};
}

// A regular file at the path gives the camera a node to find and stat; its device and inode
// numbers are what the wrapped ioctl matches. A failure is recorded as a problem, yet the device
// is still added.
void Driver::plug(const std::string& path, const DeviceScript& script) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    struct stat node {};
    if (fd < 0 || ::fstat(fd, &node) != 0) problem("cannot make the device node " + path);
    if (fd >= 0) ::close(fd);
    auto d = std::make_shared<Device>();
    d->path = path;
    d->script = script;
    d->node_dev = node.st_dev;
    d->node_ino = node.st_ino;
    state().devices.push_back(std::move(d));
}

// The node file goes away and every stream open on the device behaves as unplugged; an unknown
// path does nothing.
void Driver::unplug(const std::string& path) {
    const auto d = plugged(path);
    if (!d) return;
    d->plugged = false;
    ::unlink(path.c_str());
    for (auto& [fd, s] : state().streams)
        if (s.device == d) go(s, Gone::unplugged);
}

void Driver::hang_up(const std::string& path) {
    for (auto& [fd, s] : state().streams)
        if (s.device->path == path) go(s, Gone::hung_up);
}

// Acts on the most recently opened stream and fills buffers in the order of `pictures`; running
// out of queued buffers stops with a problem.
void Driver::ready(const std::vector<Picture>& pictures) {
    Stream* s = stream_of(state().last_fd);
    if (s == nullptr || s->gone || !s->streaming) return;
    for (const Picture kind : pictures) {
        if (s->queued.empty()) {
            problem("no queued buffer to fill");
            break;
        }
        fill(*s, kind);
    }
    sync(*s);
}

// Accumulates; the wrapped poll delivers them when the camera would block.
void Driver::arrive_during_wait(int whole_pictures) { state().arriving += whole_pictures; }

void Driver::always_ready(bool on) {
    state().always = on;
    if (Stream* s = stream_of(state().last_fd)) sync(*s);
}

// Appended, so errors scripted by several calls are met in order, one per DQBUF.
void Driver::fail_dequeues(const std::vector<int>& errors) {
    state().dequeue_errors.insert(state().dequeue_errors.end(), errors.begin(), errors.end());
}

void Driver::interrupt_waits(int count) { state().interrupts += count; }

void Driver::begin_grab() { state().dequeues = 0; }

// Streams already gone are not checked.
void Driver::check_given_back() {
    for (const auto& [fd, s] : state().streams)
        if (!s.gone)
            for (std::size_t i = 0; i < s.buffers.size(); ++i)
                if (s.buffers[i].held == Held::dequeued)
                    problem("buffer " + std::to_string(i) + " not given back after a grab");
}

int Driver::dequeues_this_grab() const { return state().dequeues; }
int Driver::empty_dequeues() const { return state().empty_dequeues; }
unsigned Driver::last_whole_dequeued() const { return state().last_whole; }
std::vector<int> Driver::poll_timeouts() const { return state().poll_timeouts; }
std::size_t Driver::open_streams() const { return state().streams.size(); }
std::size_t Driver::live_mappings() const { return state().mappings.size(); }
std::vector<std::string> Driver::problems() const { return state().problems; }

int Driver::opens_of(const std::string& path) const {
    const auto it = state().opens.find(path);
    return it == state().opens.end() ? 0 : it->second;
}

int Driver::closes_of(const std::string& path) const {
    const auto it = state().closes.find(path);
    return it == state().closes.end() ? 0 : it->second;
}

// Driver holds nothing of its own; all its methods work on the shared State.
Driver& driver() {
    static Driver d;
    return d;
}

// Tightly packed BGR with no padding or offset, the form a correct camera delivers.
std::vector<std::uint8_t> picture(unsigned sequence, int width, int height) {
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                bgr[(static_cast<std::size_t>(y) * width + x) * 3 + c] = pattern(sequence, x, y, c);
    return bgr;
}

int picture_number(const std::vector<std::uint8_t>& bgr, int width, int height) {
    if (bgr.empty()) return -1;
    // Only channel 0 of pixel (0, 0) is compared first: that byte is sequence * 37 cut to a byte,
    // and 37 is odd, so the 256 sequences give 256 different bytes and at most one candidate is
    // checked in full.
    for (unsigned sequence = 0; sequence < 256; ++sequence)
        if (pattern(sequence, 0, 0, 0) == bgr[0])
            return bgr == picture(sequence, width, height) ? static_cast<int>(sequence) : -1;
    return -1;
}

}  // namespace fake_v4l2

using fake_v4l2::problem;
using fake_v4l2::state;
using fake_v4l2::Stream;

extern "C" {

int v4l2_open(const char* file, int, ...) {
    const std::string path = file;
    // Counted before the lookup, so failed opens count too.
    ++state().opens[path];
    const auto d = fake_v4l2::plugged(path);
    if (!d) return fake_v4l2::fail(ENOENT);
    int p[2];
    // Nonblocking, so sync's reads and writes never wait.
    if (::pipe2(p, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
    Stream s;
    s.device = d;
    s.fd = p[0];
    s.writer = p[1];
    state().streams[p[0]] = std::move(s);
    state().last_fd = p[0];
    return p[0];
}

int v4l2_close(int fd) {
    Stream* s = fake_v4l2::stream_of(fd);
    if (s == nullptr) {
        problem("closing " + std::to_string(fd) + ", which is not an open device (closed twice?)");
        return fake_v4l2::fail(EBADF);
    }
    // Mappings left behind are reported, but the close still goes through.
    for (const auto& [start, m] : state().mappings)
        if (m.fd == fd) problem("device closed with its buffers still mapped");
    ++state().closes[s->device->path];
    ::close(fd);
    if (s->writer >= 0) ::close(s->writer);
    state().streams.erase(fd);
    return 0;
}

int v4l2_ioctl(int fd, unsigned long int request, ...) {
    va_list args;
    va_start(args, request);
    // Every request handled here takes a single pointer argument.
    void* arg = va_arg(args, void*);
    va_end(args);
    Stream* s = fake_v4l2::stream_of(fd);
    if (s == nullptr) {
        problem("ioctl on " + std::to_string(fd) + ", which is not an open device");
        return fake_v4l2::fail(EBADF);
    }
    return fake_v4l2::control(*s, request, arg);
}

ssize_t v4l2_read(int, void*, size_t) {
    // libv4l2 emulates read() with streaming, which is what just failed.
    problem("read() used on a camera");
    return fake_v4l2::fail(EINVAL);
}

void* v4l2_mmap(void*, size_t length, int, int, int fd, int64_t offset) {
    Stream* s = fake_v4l2::stream_of(fd);
    if (s == nullptr) {
        problem("mmap on a descriptor that is not an open device");
        errno = EBADF;
        return MAP_FAILED;
    }
    if (s->gone) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    if (fake_v4l2::faulted(*s, fake_v4l2::Step::mmap)) return MAP_FAILED;
    // With no REQBUFS yet, offset_step is 0, the index is out of range and the call fails with
    // EINVAL.
    const std::size_t index = s->offset_step ? static_cast<std::size_t>(offset) / s->offset_step : s->buffers.size();
    if (index >= s->buffers.size() || length > s->buffers[index].memory.size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    // The mapping is the buffer's own memory, so the camera reads exactly what paint wrote.
    void* start = s->buffers[index].memory.data();
    if (state().mappings.count(start)) problem("buffer " + std::to_string(index) + " mapped twice");
    state().mappings[start] = {fd, length};
    return start;
}

int v4l2_munmap(void* start, size_t length) {
    const auto it = state().mappings.find(start);
    // Start and length must match a live mapping exactly.
    if (it == state().mappings.end() || it->second.length != length) {
        problem("unmapping what was never mapped");
        return fake_v4l2::fail(EINVAL);
    }
    state().mappings.erase(it);
    return 0;
}

// The camera's plain capability query: answered for device nodes, passed on
// for anything else.
int __wrap_ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    struct stat node {};
    // Only a capability query on a file whose device and inode match a plugged device is answered,
    // without the read() capability libv4l2 would add.
    if (request == VIDIOC_QUERYCAP && ::fstat(fd, &node) == 0)
        for (const auto& d : state().devices)
            if (d->plugged && d->node_dev == node.st_dev && d->node_ino == node.st_ino)
                return fake_v4l2::query_capabilities(*d, *static_cast<v4l2_capability*>(arg), 0);
    return __real_ioctl(fd, request, arg);
}

// The real poll(), watched: the timeouts the camera waits with are kept,
// pictures scripted to arrive during a wait arrive when the camera would
// block, a wait can be interrupted as by a signal, and a wait for a picture
// that will not come ends at once.
int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
    // Only single-descriptor polls on a fake stream are watched; all others go straight through.
    Stream* s = count == 1 ? fake_v4l2::stream_of(fds[0].fd) : nullptr;
    if (s == nullptr) return __real_poll(fds, count, timeout);
    state().poll_timeouts.push_back(timeout);
    // An interrupted wait lasts at most 5 ms; if the descriptor became ready meanwhile, that
    // result is returned instead of EINTR.
    if (timeout != 0 && state().interrupts > 0) {
        --state().interrupts;
        const int result = __real_poll(fds, count, timeout < 0 ? 5 : std::min(timeout, 5));
        if (result != 0) return result;
        errno = EINTR;
        return -1;
    }
    // Buffers are filled while arrivals remain and buffers are queued; any arrivals left over are
    // dropped.
    if (timeout != 0 && state().arriving > 0 && s->done.empty()) {  // the camera would block
        for (; state().arriving > 0 && !s->gone && s->streaming && !s->queued.empty(); --state().arriving)
            fake_v4l2::fill(*s, fake_v4l2::Picture::whole);
        state().arriving = 0;
        fake_v4l2::sync(*s);
    }
    // A wait that nothing will end runs out at once: the camera waits
    // seconds for a stalled device, which the tests need not sit through.
    if (timeout > 0 && __real_poll(fds, count, 0) == 0) return 0;
    // A descriptor that is already ready, or a zero or negative timeout, reaches the real poll.
    return __real_poll(fds, count, timeout);
}

}  // extern "C"
