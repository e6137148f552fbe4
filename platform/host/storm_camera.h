#pragma once
// The built-in storm simulator: a night sky with clouds and sensor noise, lit
// every few seconds by a flickering lightning flash with a visible bolt.

#include "platform/host/camera.h"

#include <cstdint>
#include <memory>

namespace host {

// The picture is a pure function of (seed, size, now_ms): two simulators with
// the same seed and size show identical frames at identical times. Sizes are
// 1..max_frame_side per side; the caller checks them.
std::unique_ptr<Camera> open_storm_camera(int width, int height, std::uint32_t seed);

}  // namespace host
