#pragma once
// How bright a picture is: the mean of its brightness samples over a
// rectangle, from 0 (black) to 100 (white) percent.

#include "platform/host/camera.h"
#include "platform/host/video_decoder.h"
#include "tools/scan/options.h"

namespace scan {

// The upright picture's rectangle `r` where it lies in the picture as
// stored, `turns` clockwise quarter turns before it is upright.
// `stored_width` x `stored_height` is the stored size.
Region stored_region(const Region& r, int turns, int stored_width, int stored_height);

// Every sample of `r` (in the plane's own coordinates) counts.
double luma_level(const host::VideoDecoder::LumaPlane& plane, const Region& r);

// The same from an upright BGR picture, by the usual luma weights, for
// the formats that keep no plane of brightness samples.
double bgr_level(const host::Frame& frame, const Region& r);

}  // namespace scan
