#pragma once
// Another program on the same desktop, for tests: it copies onto the
// session's clipboard, or holds the clipboard or a file open, as a real one
// would while the program runs.

#include "platform/win/dib.h"

#include <string>

namespace win {

class System;

class OtherProgram {
public:
    explicit OtherProgram(System& system) : system_(system) {}

    void CopyToClipboard(Dib picture);
    void CopyTextToClipboard(const std::string& text);
    void HoldClipboardOpen(bool held);
    // Held, the file is shared with no one; it is made, empty, when it does
    // not exist.
    void HoldFileOpen(const std::string& path, bool held);

private:
    System& system_;
};

}  // namespace win
