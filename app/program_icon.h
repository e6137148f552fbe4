#pragma once
// The program icon (resource "MAINICON"): a lightning bolt on a night sky,
// in eight sizes from 16 to 128 pixels.

#include "platform/vcl/Graphics.h"
#include "platform/win/types.h"

HICON ProgramIcon();
// The icon's image of `Size` pixels laid on the window's face colour, as the
// about window shows it.
TBitmap ProgramIconPicture(int Size);
