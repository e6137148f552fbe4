// fulgrenix-camera-formats DEVICE WxH: sets the device, as v4l2-ctl would,
// to each of its own pixel formats in turn, opens the V4L2 camera on it and
// checks the colour bars of the picture it delivers. One line per format;
// a format the camera refuses to convert says so. Each format is tried in a
// process of its own, so that one that crashes is reported as such. Exit 1
// when a picture came out wrong.

#include "colour_bars.h"
#include "platform/host/v4l2_camera.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string name_of(std::uint32_t f) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((f >> (8 * i)) & 0x7f);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool is_grey(std::uint32_t f) {
    return f == V4L2_PIX_FMT_GREY || f == V4L2_PIX_FMT_Y10 || f == V4L2_PIX_FMT_Y12 || f == V4L2_PIX_FMT_Y16 ||
           f == V4L2_PIX_FMT_Y16_BE || f == V4L2_PIX_FMT_Y4 || f == V4L2_PIX_FMT_Y6 || f == V4L2_PIX_FMT_Y10BPACK;
}

// A grey camera shows the bars as grey levels: only black and the 75 %
// white can be checked, and that every bar is grey.
bool grey_right(const colour_bars::Image& image) {
    const int y = image.height * 3 / 4;
    const auto at = [&](int bar, int c) {
        const int x = image.width * (2 * bar + 1) / 16;
        return image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + c];
    };
    for (int bar = 0; bar < 8; ++bar)
        if (at(bar, 0) != at(bar, 1) || at(bar, 1) != at(bar, 2)) return false;
    return std::abs(at(0, 0) - colour_bars::lit) <= colour_bars::tolerance && at(7, 0) <= colour_bars::tolerance;
}

// 0: right, 1: wrong, 3: refused.
int try_format(const std::string& device, std::uint32_t f) {
    try {
        auto camera = host::open_v4l2_camera(device);
        host::Frame frame;
        bool got = false;
        for (int t = 0; t < 3 && !got; ++t) got = camera->grab(0, frame);
        if (!got) {
            std::cout << "FAIL " << name_of(f) << ": no picture" << std::endl;
            return 1;
        }
        colour_bars::Image image{frame.width, frame.height, frame.bgr};
        for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) std::swap(image.rgb[i], image.rgb[i + 2]);
        const colour_bars::Verdict v = colour_bars::check(image);
        // libv4l2 may take a grey format the camera does not read from a
        // colour format of the device instead.
        const bool pass = v.pass || (is_grey(f) && grey_right(image));
        std::cout << (pass ? "PASS " : "FAIL ") << name_of(f) << " " << camera->describe()
                  << (is_grey(f) ? " (grey)" : "") << "\n";
        if (!pass) std::cout << v.report;
        std::cout.flush();
        return pass ? 0 : 1;
    } catch (const host::CameraError& e) {
        std::cout << "PASS " << name_of(f) << " refused: " << e.what() << std::endl;
        return 3;
    }
}

}  // namespace

int main(int argc, char** argv) {
    unsigned w = 0, h = 0;
    if (argc != 3 || std::sscanf(argv[2], "%ux%u", &w, &h) != 2) {
        std::cerr << "usage: fulgrenix-camera-formats DEVICE WxH\n";
        return 2;
    }
    const std::string device = argv[1];
    const int fd = ::open(device.c_str(), O_RDWR);
    if (fd < 0) {
        std::perror(device.c_str());
        return 2;
    }
    std::vector<std::uint32_t> formats;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_fmtdesc d{};
        d.index = i;
        d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (::ioctl(fd, VIDIOC_ENUM_FMT, &d) != 0) break;
        formats.push_back(d.pixelformat);
    }
    int right = 0, wrong = 0, refused = 0;
    for (std::uint32_t f : formats) {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = w;
        format.fmt.pix.height = h;
        format.fmt.pix.pixelformat = f;
        if (::ioctl(fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != f) {
            std::cout << "FAIL " << name_of(f) << ": the device does not take it\n";
            ++wrong;
            continue;
        }
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) ::_exit(try_format(device, f));
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) {
            std::cout << "FAIL " << name_of(f) << ": the camera crashed (signal " << WTERMSIG(status) << ")\n";
            ++wrong;
        } else if (WEXITSTATUS(status) == 0) {
            ++right;
        } else if (WEXITSTATUS(status) == 3) {
            ++refused;
        } else {
            ++wrong;
        }
    }
    ::close(fd);
    std::cout << formats.size() << " formats: " << right << " right, " << refused << " refused, " << wrong
              << " wrong\n";
    return wrong == 0 ? 0 : 1;
}
