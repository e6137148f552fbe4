#pragma once
// The session's clipboard, private to it: a bitmap or text, open to one
// window at a time, or held by another program on the desktop.

#include "platform/win/dib.h"
#include "platform/win/types.h"

#include <string>

namespace win {

class GdiTable;

class Clipboard {
public:
    // The bitmaps it holds live in `gdi`; it deletes the ones it lets go.
    explicit Clipboard(GdiTable& gdi) : gdi_(gdi) {}

    // The program's side, through the Windows calls.
    bool Open(HWND owner);
    bool Close();
    bool IsOpenBy(HWND owner) const { return open_ && opener_ == owner; }
    bool IsOpen() const { return open_; }
    void Empty();
    void SetBitmap(HBITMAP bitmap);  // takes ownership
    HBITMAP Bitmap() const { return bitmap_; }
    bool HasText() const { return has_text_; }
    const std::string& Text() const { return text_; }

    // Another program on the desktop: holding the clipboard open, or
    // copying text or a picture onto it.
    void HoldOpenByOtherProgram(bool held);
    void PutTextFromOtherProgram(const std::string& text);
    void PutBitmapFromOtherProgram(Dib dib);

private:
    GdiTable& gdi_;
    bool open_ = false;
    HWND opener_ = nullptr;
    bool held_by_other_ = false;
    HBITMAP bitmap_ = nullptr;
    bool has_text_ = false;
    std::string text_;
};

}  // namespace win
