#include "platform/win/keyboard.h"

#include "platform/win/gdi.h"
#include "platform/win/screen.h"
#include "platform/win/session.h"
#include "platform/win/clipboard.h"
#include "platform/win/input.h"
#include "platform/win/winuser.h"

namespace {

void PutScreenOnClipboard(win::Session& sys) {
    if (sys.clipboard.IsOpen() || !OpenClipboard(nullptr)) return;
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, reinterpret_cast<HANDLE>(win::emulation::CreateDibBitmap(win::ComposeScreen(sys))));
    CloseClipboard();
}

}  // namespace

void keybd_event(BYTE vk, BYTE, DWORD flags, UINT_PTR) {
    win::Session& sys = win::CurrentSession();
    // The system takes the picture when the key comes back up.
    const bool key_up = (flags & KEYEVENTF_KEYUP) != 0;
    if (vk == VK_SNAPSHOT) {
        if (key_up) PutScreenOnClipboard(sys);
        return;
    }
    // Any other key goes into the input stream, as if typed.
    if (key_up)
        sys.input.ReleaseKey(vk);
    else
        sys.input.PressKey(vk);
}
