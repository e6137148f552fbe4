#pragma once
// Frame transfer: the camera's picture reaches Image1 through the clipboard.

#include "platform/vcl/ExtCtrls.h"

// Loads the clipboard's bitmap into Image1 as a 24-bit frame. Image1 keeps
// its frame when the clipboard holds no bitmap or cannot be opened; both
// raise.
void FetchFrame(TImage* Image1);
