/*
 * Moves one frame into Image1 through the clipboard: grab, copy it to the clipboard, assign it,
 * then force 24-bit pixels.
 */
#include "capture/frame_transfer.h"

#include "capture/camera_link.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/win/vfw.h"
#include "platform/win/winuser.h"

void FetchFrame(TImage* Image1) {
    SendMessageA(CaptureWindow, WM_CAP_GRAB_FRAME, 0, 0);
    SendMessageA(CaptureWindow, WM_CAP_EDIT_COPY, 0, 0);
    Clipboard()->AssignTo(*Image1->Picture());
    Image1->Picture()->Bitmap()->SetPixelFormat(pf24bit);
}
