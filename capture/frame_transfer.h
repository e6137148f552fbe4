#pragma once
// Frame transfer: the camera's picture reaches Image1 through the clipboard.

#include "platform/vcl/ExtCtrls.h"

// Has the capture window grab a frame and put it on the clipboard, then
// loads the clipboard's bitmap into Image1 as a 24-bit frame. Without a
// camera the clipboard's bitmap is whatever it holds (at first the screen
// picture). Image1 keeps its frame when the clipboard holds no bitmap or
// cannot be opened; both raise.
void FetchFrame(TImage* Image1);
