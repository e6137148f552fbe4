#pragma once
// Pictures that say which they are, for following a recording's pictures
// through a camera and the program: eight upright bars, black or white,
// give the number in binary across the top half and its complement across
// the bottom half, so that a damaged or blended picture reads as none.

#include "platform/host/camera.h"

class TBitmap;

namespace testing_support {

// Picture `Number` (0 to 255); at least 64 x 4.
host::Frame NumberedPicture(int Width, int Height, int Number);

// The number a picture shows, or -1 when it shows none.
int NumberShown(const host::Frame& Picture);
int NumberShown(TBitmap& Picture);

}  // namespace testing_support
