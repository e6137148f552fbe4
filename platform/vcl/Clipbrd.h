#pragma once
// The clipboard as the component library offers it.

#include "platform/vcl/Graphics.h"

class TClipboard {
public:
    // Raises "Impossible d'ouvrir le Presse-papiers" when another program
    // holds the clipboard open.
    void Open();
    void Close();
    // Copies the clipboard's bitmap into `Picture`, keeping its depth and
    // colours; the clipboard keeps its own. Raises EInvalidGraphic
    // "Format de Presse-papiers non supporté" when it holds no bitmap, and
    // leaves `Picture` alone then. The clipboard is closed in every case.
    void AssignTo(TPicture& Picture);

private:
    int FOpenRefCount = 0;
};

TClipboard* Clipboard();
