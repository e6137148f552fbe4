#pragma once
// Pictures and cameras for the benchmarks: frames with a camera's noise,
// and a camera that costs nothing once its picture is in the buffer.

#include "platform/host/camera.h"
#include "platform/vcl/Graphics.h"

#include <string>

namespace bench_support {

// A night sky as a camera gives it: a gradient with sensor noise on top, so
// the encoder has real detail to code. Blue, green, red rows.
host::Frame CameraLikePicture(int Width, int Height);
TBitmap CameraLikeFrame(int Width, int Height);

// Delivers one fixed picture. Once the capture buffer holds it, a grab has
// nothing left to write, so the camera adds no cost of its own.
class StillCamera : public host::Camera {
public:
    explicit StillCamera(host::Frame Picture) : picture_(std::move(Picture)) {}
    bool grab(std::int64_t, host::Frame& out) override;
    std::string describe() const override { return "still"; }

private:
    host::Frame picture_;
};

}  // namespace bench_support
