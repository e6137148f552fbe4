/*
 * Models clipboard ownership with flags: Open succeeds for one window at a time unless another
 * program holds the clipboard. The single bitmap handle lives in the shared GDI table and is
 * removed from it whenever it is replaced or emptied.
 */
#include "platform/win/clipboard.h"

#include "platform/win/gdi_table.h"

namespace win {

bool Clipboard::Open(HWND owner) {
    if (held_by_other_) return false;
    // Reopening by the same window succeeds; any other window is refused until Close.
    if (open_) return opener_ == owner;
    open_ = true;
    opener_ = owner;
    return true;
}

bool Clipboard::Close() {
    if (!open_) return false;
    open_ = false;
    opener_ = nullptr;
    return true;
}

void Clipboard::Empty() {
    if (bitmap_ != nullptr) gdi_.Remove(bitmap_);
    bitmap_ = nullptr;
    has_text_ = false;
    text_.clear();
}

void Clipboard::SetBitmap(HBITMAP bitmap) {
    // Setting the handle already held must not remove it from the table.
    if (bitmap_ != nullptr && bitmap_ != bitmap) gdi_.Remove(bitmap_);
    bitmap_ = bitmap;
}

void Clipboard::HoldOpenByOtherProgram(bool held) { held_by_other_ = held; }

void Clipboard::PutTextFromOtherProgram(const std::string& text) {
    Empty();
    has_text_ = true;
    text_ = text;
}

void Clipboard::PutBitmapFromOtherProgram(Dib dib) {
    Empty();
    bitmap_ = gdi_.Add(std::move(dib));
}

}  // namespace win
