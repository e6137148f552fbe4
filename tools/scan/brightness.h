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

// Every sample of `r` (in the plane's own coordinates) counts on its
// first row and every `row_step`-th row after it, each row whole.
double luma_level(const host::VideoDecoder::LumaPlane& plane, const Region& r, int row_step = 1);

// The same from an upright BGR picture, by the usual luma weights, for
// the formats that keep no plane of brightness samples; a grid of every
// `row_step`-th row and `column_step`-th column from `r`'s top left.
double bgr_level(const host::Frame& frame, const Region& r, int row_step = 1, int column_step = 1);

// How many of `length` lines (rows or columns) every `step`-th line from
// the first takes.
int lines_taken(int length, int step);

}  // namespace scan
