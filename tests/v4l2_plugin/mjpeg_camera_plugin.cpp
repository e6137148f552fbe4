// A libv4l2 plugin, for tests only, that makes a file whose name ends in
// ".mjpeg-camera" behave as an MJPEG-only webcam: it offers MJPG alone, at
// 160x120, 640x480 and 1280x720, 30 frames a second, and serves real JPEG
// pictures of the 75 % colour bars (or of black, when the file's name ends
// in ".black.mjpeg-camera") without Huffman tables, as webcams send them.
// The pictures are written into the file at each buffer's offset, so
// libv4l2's own mmap() of the "device" sees them.

#include <libv4l-plugin.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// A picture size in pixels.
struct Size {
    unsigned width, height;
};
// Listed in the order ENUM_FRAMESIZES reports them. Index 1, 640x480, is the size before any
// S_FMT.
constexpr Size sizes[] = {{160, 120}, {640, 480}, {1280, 720}};

struct Camera {
    // Set once from the file's name in init.
    bool black = false;
    Size size = sizes[1];
    // Buffers from the last REQBUFS, at most 4. It stays 0 until then, which is what lets S_FMT
    // change the size.
    unsigned buffer_count = 0;
    // Each buffer's length, a multiple of 4096. Buffer i lives at file offset i × buffer_size.
    std::size_t buffer_size = 0;
    // Buffer indices handed in by QBUF and filled in order by DQBUF.
    std::deque<unsigned> queued;
    std::vector<std::uint32_t> used;
    // Set by STREAMON and cleared by STREAMOFF. While false, DQBUF fails with EINVAL; while true,
    // REQBUFS fails with EBUSY.
    bool streaming = false;
    // Frame number stamped by each DQBUF. It counts from 0 and is never reset.
    unsigned sequence = 0;
};

// Fails the way an ioctl does: errno is set and -1 returned.
int fail(int error) {
    errno = error;
    return -1;
}

// JPEG of the picture, its DHT segments taken out.
std::vector<std::uint8_t> picture(const Camera& c) {
    // Each row is one bar's red, green and blue, on or off. On channels become 191 of 255.
    static const int bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                   {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    const unsigned w = c.size.width, h = c.size.height;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    // x * 8 / w picks one of eight equal bars: at w = 160, x from 0 to 19 is bar 0 and 140 to 159
    // is bar 7.
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[(static_cast<std::size_t>(y) * w + x) * 3 + k] =
                    c.black ? 0 : static_cast<std::uint8_t>(bars[x * 8 / w][k] * 191);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output with malloc and sets out and size at finish. The bytes are
    // copied into a vector, then freed with free.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < h) {
        JSAMPROW row = rgb.data() + static_cast<std::size_t>(cinfo.next_scanline) * w * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> jpeg(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&cinfo);
    // Walks the marker segments from offset 2, past the start-of-image marker, up to the
    // start-of-scan marker. Each segment is its two marker bytes plus a big-endian length that
    // counts itself, so it spans 2 + length bytes. A DHT segment (0xC4) is erased and i stays put,
    // since the next segment now starts there. Any other segment is stepped over. The i + 4 bound
    // keeps the length read inside the vector.
    for (std::size_t i = 2; i + 4 < jpeg.size() && !(jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA);) {
        const std::size_t length = static_cast<std::size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
        if (jpeg[i + 1] == 0xC4)
            jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(i),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
        else
            i += 2 + length;
    }
    return jpeg;
}

void fill_format(const Camera& c, v4l2_pix_format& pix) {
    pix = {};
    pix.width = c.size.width;
    pix.height = c.size.height;
    pix.pixelformat = V4L2_PIX_FMT_MJPEG;
    pix.field = V4L2_FIELD_NONE;
    // Reports w × h × 3 bytes as room for one picture.
    pix.sizeimage = c.size.width * c.size.height * 3;
    pix.colorspace = V4L2_COLORSPACE_JPEG;
}

// Picks the offered size with the smallest sum of width and height gaps. For 800x600 the gaps are
// 1120, 280 and 600, so it picks 640x480. On a tie the earlier size stays, since only a strictly
// smaller gap replaces it.
Size nearest(unsigned w, unsigned h) {
    Size best = sizes[0];
    long best_gap = -1;
    for (const Size& s : sizes) {
        const long gap = std::labs(static_cast<long>(s.width) - static_cast<long>(w)) +
                         std::labs(static_cast<long>(s.height) - static_cast<long>(h));
        if (best_gap < 0 || gap < best_gap) best = s, best_gap = gap;
    }
    return best;
}

// Finds the file's path by reading the /proc/self/fd link for fd.
void* init(int fd) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink writes no terminator, so n serves as the length. 0 or -1 gives no Camera.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return nullptr;
    const std::string name(target, static_cast<std::size_t>(n));
    const std::string suffix = ".mjpeg-camera";
    // Only paths ending in ".mjpeg-camera" get a Camera; any other file gets nullptr.
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return nullptr;
    // Allocated here and deleted by close_camera.
    auto* c = new Camera;
    // Black pictures whenever ".black.mjpeg-camera" appears in the path.
    c->black = name.find(".black.mjpeg-camera") != std::string::npos;
    return c;
}

void close_camera(void* priv) { delete static_cast<Camera*>(priv); }

// Answers each V4L2 request it knows from the Camera state. Any other request fails with ENOTTY.
int control(void* priv, int fd, unsigned long request, void* arg) {
    Camera& c = *static_cast<Camera*>(priv);
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto& cap = *static_cast<v4l2_capability*>(arg);
            cap = {};
            std::strcpy(reinterpret_cast<char*>(cap.driver), "fulgrenix-test");
            std::strcpy(reinterpret_cast<char*>(cap.card), "MJPEG test camera");
            std::strcpy(reinterpret_cast<char*>(cap.bus_info), "test:mjpeg");
            cap.version = 0x060100;
            cap.device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            // capabilities is device_caps plus V4L2_CAP_DEVICE_CAPS, which says the device_caps
            // field is filled in.
            cap.capabilities = cap.device_caps | V4L2_CAP_DEVICE_CAPS;
            return 0;
        }
        case VIDIOC_ENUM_FMT: {
            auto& d = *static_cast<v4l2_fmtdesc*>(arg);
            // One format only: index 0 of the capture type.
            if (d.index != 0 || d.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
            // Keeps the caller's index and type across the clearing of the struct.
            const std::uint32_t index = d.index, type = d.type;
            d = {};
            d.index = index;
            d.type = type;
            d.flags = V4L2_FMT_FLAG_COMPRESSED;
            std::strcpy(reinterpret_cast<char*>(d.description), "Motion-JPEG");
            d.pixelformat = V4L2_PIX_FMT_MJPEG;
            return 0;
        }
        case VIDIOC_ENUM_FRAMESIZES: {
            auto& e = *static_cast<v4l2_frmsizeenum*>(arg);
            // Indices 0 to 2 map to the three sizes.
            if (e.pixel_format != V4L2_PIX_FMT_MJPEG || e.index >= 3) return fail(EINVAL);
            e.type = V4L2_FRMSIZE_TYPE_DISCRETE;
            e.discrete = {sizes[e.index].width, sizes[e.index].height};
            return 0;
        }
        case VIDIOC_ENUM_FRAMEINTERVALS: {
            auto& e = *static_cast<v4l2_frmivalenum*>(arg);
            if (e.pixel_format != V4L2_PIX_FMT_MJPEG || e.index != 0) return fail(EINVAL);
            e.type = V4L2_FRMIVAL_TYPE_DISCRETE;
            // Every size offers only 1/30 s.
            e.discrete = {1, 30};
            return 0;
        }
        case VIDIOC_G_FMT:
            if (static_cast<v4l2_format*>(arg)->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
            fill_format(c, static_cast<v4l2_format*>(arg)->fmt.pix);
            return 0;
        case VIDIOC_TRY_FMT:
        case VIDIOC_S_FMT: {
            auto& f = *static_cast<v4l2_format*>(arg);
            if (f.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
            // Once buffers exist their length depends on the size, so S_FMT is refused with EBUSY.
            if (request == VIDIOC_S_FMT && c.buffer_count) return fail(EBUSY);
            // Works on a copy so TRY_FMT only reports the size it would choose. S_FMT then stores
            // that size.
            Camera probe = c;
            probe.size = nearest(f.fmt.pix.width, f.fmt.pix.height);
            fill_format(probe, f.fmt.pix);
            if (request == VIDIOC_S_FMT) c.size = probe.size;
            return 0;
        }
        case VIDIOC_G_PARM:
        case VIDIOC_S_PARM: {
            auto& p = *static_cast<v4l2_streamparm*>(arg);
            if (p.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
            // Any requested rate is ignored; 1/30 s is always reported.
            p.parm.capture = {};
            p.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
            p.parm.capture.timeperframe = {1, 30};
            return 0;
        }
        case VIDIOC_ENUMINPUT: {
            auto& in = *static_cast<v4l2_input*>(arg);
            if (in.index != 0) return fail(EINVAL);
            in = {};
            std::strcpy(reinterpret_cast<char*>(in.name), "Camera");
            in.type = V4L2_INPUT_TYPE_CAMERA;
            return 0;
        }
        case VIDIOC_G_INPUT: *static_cast<int*>(arg) = 0; return 0;
        case VIDIOC_S_INPUT: return *static_cast<int*>(arg) == 0 ? 0 : fail(EINVAL);
        case VIDIOC_REQBUFS: {
            auto& r = *static_cast<v4l2_requestbuffers*>(arg);
            if (r.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || r.memory != V4L2_MEMORY_MMAP) return fail(EINVAL);
            if (c.streaming) return fail(EBUSY);
            // Capped at 4. A count of 0 drops every buffer and truncates the file to nothing.
            c.buffer_count = r.count > 4 ? 4 : r.count;
            // Rounded up to a multiple of 4096. 640x480 gives 921 600 = 225 × 4096 exactly, and
            // 160x120 gives 57 600, rounded to 15 × 4096 = 61 440.
            c.buffer_size = (static_cast<std::size_t>(c.size.width) * c.size.height * 3 + 4095) / 4096 * 4096;
            c.used.assign(c.buffer_count, 0);
            c.queued.clear();
            // The file is resized to hold every buffer, so an mmap at each buffer's offset lands
            // inside it. On failure errno is left as ftruncate set it.
            if (::ftruncate(fd, static_cast<off_t>(c.buffer_size * c.buffer_count)) != 0) return -1;
            r.count = c.buffer_count;
            r.capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
            return 0;
        }
        case VIDIOC_QUERYBUF:
        case VIDIOC_QBUF: {
            auto& b = *static_cast<v4l2_buffer*>(arg);
            if (b.type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b.index >= c.buffer_count) return fail(EINVAL);
            // QUERYBUF and QBUF report the same layout; only QBUF adds the index to the queue.
            if (request == VIDIOC_QBUF) c.queued.push_back(b.index);
            b.memory = V4L2_MEMORY_MMAP;
            b.length = static_cast<std::uint32_t>(c.buffer_size);
            b.m.offset = static_cast<std::uint32_t>(b.index * c.buffer_size);
            b.flags = V4L2_BUF_FLAG_MAPPED;
            return 0;
        }
        case VIDIOC_DQBUF: {
            // A picture is always ready: the file polls readable at all times.
            auto& b = *static_cast<v4l2_buffer*>(arg);
            // DQBUF fails with EINVAL outside streaming. With nothing queued it fails with EAGAIN,
            // as a non-blocking dequeue would.
            if (!c.streaming) return fail(EINVAL);
            if (c.queued.empty()) return fail(EAGAIN);
            const unsigned index = c.queued.front();
            c.queued.pop_front();
            // A fresh picture is encoded at the current size on every dequeue.
            const std::vector<std::uint8_t> jpeg = picture(c);
            if (jpeg.size() > c.buffer_size) return fail(EIO);
            // Written into the file at the buffer's offset, so a mapping of the file shows it. A
            // short write fails with EIO.
            if (::pwrite(fd, jpeg.data(), jpeg.size(), static_cast<off_t>(index * c.buffer_size)) !=
                static_cast<ssize_t>(jpeg.size()))
                return fail(EIO);
            b = {};
            b.index = index;
            b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            b.memory = V4L2_MEMORY_MMAP;
            b.bytesused = static_cast<std::uint32_t>(jpeg.size());
            b.length = static_cast<std::uint32_t>(c.buffer_size);
            b.m.offset = static_cast<std::uint32_t>(index * c.buffer_size);
            b.flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
            b.field = V4L2_FIELD_NONE;
            // Frames are numbered in the order they are dequeued.
            b.sequence = c.sequence++;
            ::gettimeofday(&b.timestamp, nullptr);
            return 0;
        }
        case VIDIOC_STREAMON: c.streaming = true; return 0;
        case VIDIOC_STREAMOFF:
            c.streaming = false;
            // Queued buffers are dropped, so they must be queued again before the next DQBUF.
            c.queued.clear();
            return 0;
        default: return fail(ENOTTY);
    }
}

// Reads and writes are refused; pictures come only through the buffers.
ssize_t no_read(void*, int, void*, size_t) { return fail(EINVAL); }
ssize_t no_write(void*, int, const void*, size_t) { return fail(EINVAL); }

}  // namespace

// Exported with C linkage and default visibility so the table can be found by its name. The first
// five entries are init, close, ioctl, read and write, and the rest are null.
extern "C" __attribute__((visibility("default"))) const libv4l_dev_ops libv4l2_plugin = {
    init, close_camera, control, no_read, no_write, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
