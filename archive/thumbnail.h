#pragma once
// The thumbnail of the last photo.

#include "platform/vcl/ExtCtrls.h"

// Gives Image2 its own picture of the frame: with Stretch on, the whole
// frame brought to Image2's size by a plain stretch without smoothing (each
// pixel takes the frame pixel its top-left corner falls on; proportions are
// not kept). An empty frame leaves Image2 empty.
void ShowThumbnail(TImage* Image2, const TPicture& Frame);
