#pragma once
// The light history strip: one column per frame, left to right, starting
// again at the left after the last column. The history is only the pixels
// of the strip's picture.

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"

// Paints the column at StripColumn (back to 0 first once it reaches the
// strip's width) in BackColor with one dot in DotColor at row
// 20 - LightPercent div 5, then moves StripColumn on. The first call makes
// Image3's picture: a white bitmap of the control's size.
void PaintStripColumn(TImage* Image3, int& StripColumn, TColor DotColor, TColor BackColor, int LightPercent);
