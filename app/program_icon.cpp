#include "app/program_icon.h"

#include "platform/win/icons.h"

HICON ProgramIcon() { return LoadIconA(nullptr, "MAINICON"); }

TBitmap ProgramIconPicture(int Size) {
    TBitmap picture(Size, Size, pf24bit);
    picture.Canvas()->Brush.Color = clBtnFace;
    picture.Canvas()->FillRect(Rect(0, 0, Size, Size));
    win::DrawIcon(picture.DibForWriting(), 0, 0, ProgramIcon(), Size);
    return picture;
}
