#include "capture/frame_transfer.h"

#include "platform/vcl/Clipbrd.h"

void FetchFrame(TImage* Image1) {
    Clipboard()->AssignTo(*Image1->Picture());
    Image1->Picture()->Bitmap()->SetPixelFormat(pf24bit);
}
