/*
 * Counts nested Open calls so that they share one system OpenClipboard and only the last Close
 * closes it. AssignTo copies the clipboard bitmap inside such a pair.
 */
#include "platform/vcl/Clipbrd.h"

#include "platform/vcl/SysUtils.h"
#include "platform/win/winuser.h"

#include <memory>

void TClipboard::Open() {
    if (FOpenRefCount == 0 && !OpenClipboard(nullptr)) throw Exception("Impossible d'ouvrir le Presse-papiers");
    ++FOpenRefCount;
}

void TClipboard::Close() {
    // A Close with no matching Open does nothing.
    if (FOpenRefCount == 0) return;
    if (--FOpenRefCount == 0) CloseClipboard();
}

void TClipboard::AssignTo(TPicture& Picture) {
    Open();
    std::unique_ptr<TBitmap> copy;
    try {
        const auto handle = reinterpret_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
        const win::Dib* dib = handle != nullptr ? win::emulation::GetDibOfBitmap(handle) : nullptr;
        if (dib == nullptr) throw EInvalidGraphic("Format de Presse-papiers non supporté");
        copy = std::make_unique<TBitmap>(*dib);
    } catch (...) {
        Close();
        throw;
    }
    Close();
    // The picture changes only once the copy succeeded and the clipboard is closed.
    Picture.SetBitmap(std::move(copy));
}

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
