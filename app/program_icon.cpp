#include "app/program_icon.h"

HICON ProgramIcon() { return nullptr; }

TBitmap ProgramIconPicture(int Size) { return TBitmap(Size, Size, pf24bit); }
