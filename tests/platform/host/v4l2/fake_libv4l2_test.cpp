// The fake libv4l2 holds the camera to the driver's rules: these show that
// it notices when they are broken.

#include "fake_camera_fixture.h"

#include <libv4l2.h>
#include <sys/mman.h>

#include <fcntl.h>
#include <poll.h>

namespace v4l2_testing {
namespace {

// A fixture that makes the v4l2 calls by hand instead of through the camera, so each test can
// break one of the driver's rules on purpose and then read what the fake recorded.
class FakeDriver : public FakeCamera {
protected:
    // A stream opened and set up by hand, with `count` buffers mapped.
    int open_by_hand(unsigned count) {
        driver().plug(node("video0"));
        const int fd = v4l2_open(node("video0").c_str(), O_RDWR | O_NONBLOCK);
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
        // Return values go unchecked: the default script plugged above has no faults, so every
        // setup step succeeds.
        v4l2_ioctl(fd, VIDIOC_S_FMT, &format);
        v4l2_requestbuffers request{};
        request.count = count;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        v4l2_ioctl(fd, VIDIOC_REQBUFS, &request);
        for (unsigned i = 0; i < count; ++i) {
            v4l2_buffer buf = buffer(i);
            v4l2_ioctl(fd, VIDIOC_QUERYBUF, &buf);
            // Each mapping is kept with its length, since v4l2_munmap needs both to release it.
            maps_.push_back({v4l2_mmap(nullptr, buf.length, PROT_READ, MAP_SHARED, fd, buf.m.offset), buf.length});
        }
        return fd;
    }

    void close_by_hand(int fd) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        v4l2_ioctl(fd, VIDIOC_STREAMOFF, &type);
        // Unmapping comes before the close: a device closed while its buffers are still mapped is
        // reported as a problem.
        for (const auto& [start, length] : maps_) v4l2_munmap(start, length);
        v4l2_close(fd);
    }

    static v4l2_buffer buffer(unsigned index) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = index;
        return buf;
    }

    // Takes the problems found so far, so the fixture's end sees none.
    std::vector<std::string> problems() {
        const auto found = driver().problems();
        // reset() clears the problems too, so they are read first.
        driver().reset();
        return found;
    }

    // Start and length of each buffer mapped by open_by_hand, in mapping order.
    std::vector<std::pair<void*, std::size_t>> maps_;
};

TEST_F(FakeDriver, ReportsABufferQueuedTwice) {
    const int fd = open_by_hand(1);
    v4l2_buffer buf = buffer(0);
    EXPECT_EQ(v4l2_ioctl(fd, VIDIOC_QBUF, &buf), 0);
    // Queuing buffer 0 again before it was dequeued fails and is recorded once.
    EXPECT_EQ(v4l2_ioctl(fd, VIDIOC_QBUF, &buf), -1);
    close_by_hand(fd);
    EXPECT_EQ(problems(), std::vector<std::string>{"buffer 0 queued twice"});
}

TEST_F(FakeDriver, ReportsABufferNotGivenBack) {
    const int fd = open_by_hand(1);
    v4l2_buffer buf = buffer(0);
    v4l2_ioctl(fd, VIDIOC_QBUF, &buf);
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    v4l2_ioctl(fd, VIDIOC_STREAMON, &type);
    driver().ready(1);
    ASSERT_EQ(v4l2_ioctl(fd, VIDIOC_DQBUF, &buf), 0);
    // Buffer 0 is still out, so this adds the first problem; close_by_hand later adds the second
    // one, for the same buffer.
    driver().check_given_back();
    close_by_hand(fd);
    EXPECT_EQ(problems(),
              (std::vector<std::string>{"buffer 0 not given back after a grab", "buffer 0 not given back"}));
}

TEST_F(FakeDriver, ReportsADeviceClosedTwiceOrWithItsBuffersMapped) {
    const int fd = open_by_hand(1);
    v4l2_close(fd);
    // The first close finds the mapping still live; the second finds no open device under fd.
    v4l2_close(fd);
    for (const auto& [start, length] : maps_) v4l2_munmap(start, length);
    EXPECT_EQ(problems(), (std::vector<std::string>{
                              "device closed with its buffers still mapped",
                              "closing " + std::to_string(fd) + ", which is not an open device (closed twice?)"}));
}

TEST_F(FakeDriver, IsReadableExactlyWhileAPictureIsReady) {
    const int fd = open_by_hand(2);
    for (unsigned i = 0; i < 2; ++i) {
        v4l2_buffer buf = buffer(i);
        v4l2_ioctl(fd, VIDIOC_QBUF, &buf);
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    v4l2_ioctl(fd, VIDIOC_STREAMON, &type);
    pollfd p{fd, POLLIN, 0};
    // Streaming with both buffers queued but nothing filled: a zero-timeout poll finds nothing to
    // read.
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    driver().ready(2);
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    v4l2_buffer buf = buffer(0);
    ASSERT_EQ(v4l2_ioctl(fd, VIDIOC_DQBUF, &buf), 0);
    // Sequence numbers start at 1, oldest picture first.
    EXPECT_EQ(buf.sequence, 1u);
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    ASSERT_EQ(v4l2_ioctl(fd, VIDIOC_DQBUF, &buf), 0);
    EXPECT_EQ(buf.sequence, 2u);
    // Both pictures are taken and none is left ready, so the descriptor is no longer readable.
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    // buf still holds index 1 from the last dequeue; buffer 0 follows, so no buffer is left out
    // when the stream closes.
    v4l2_ioctl(fd, VIDIOC_QBUF, &buf);
    buf = buffer(0);
    v4l2_ioctl(fd, VIDIOC_QBUF, &buf);
    driver().unplug(node("video0"));
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    // Unplugging makes poll report POLLERR alone, and it counts as one descriptor with an event.
    EXPECT_EQ(p.revents, POLLERR);
    close_by_hand(fd);
}

}  // namespace
}  // namespace v4l2_testing
