/*
 * Loads the program icon by its resource name and renders it at any square size onto a
 * face-coloured bitmap.
 */
#include "app/program_icon.h"

#include "platform/win/icons_calls.h"

HICON ProgramIcon() { return LoadIconA(nullptr, "MAINICON"); }

TBitmap ProgramIconPicture(int Size) {
    TBitmap picture(Size, Size, pf24bit);
    picture.Canvas()->Brush.Color = clBtnFace;
    // The fill comes first, so the icon's transparent parts show the face colour.
    picture.Canvas()->FillRect(Rect(0, 0, Size, Size));
    TIcon icon;
    icon.SetHandle(ProgramIcon());
    icon.SetSize(Size, Size);
    picture.Canvas()->Draw(0, 0, icon);
    return picture;
}
