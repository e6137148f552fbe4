/*
 * Wraps one decoded picture as a Camera. open_still_camera reads the file once, and every grab
 * copies that same picture into the caller's frame, whatever the time.
 */
#include "platform/host/still_camera.h"

#include "platform/host/image_files.h"

#include <utility>

namespace host {
namespace {

class StillCamera final : public Camera {
public:
    StillCamera(std::string path, Frame picture) : path_(std::move(path)), picture_(std::move(picture)) {}

    bool grab(std::int64_t, Frame& out) override {
        copy_picture(picture_, out);
        return true;
    }

    std::string describe() const override {
        return "still " + path_ + " " + std::to_string(picture_.width) + "x" + std::to_string(picture_.height);
    }

private:
    std::string path_;
    Frame picture_;
};

}  // namespace

// The file is read and decoded before the camera is built, so any reading work happens here and
// none at a grab.
std::unique_ptr<Camera> open_still_camera(const std::string& path) {
    return std::make_unique<StillCamera>(path, read_image_file(path));
}

}  // namespace host
