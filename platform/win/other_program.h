#pragma once
// Another program on the same desktop, for tests: it copies onto the
// session's clipboard or looks at what it holds, or holds the clipboard or
// a file open, as a real one would while the program runs.

#include "platform/win/dib.h"
#include "platform/win/types.h"

#include <string>

namespace win {

class Clipboard;
class FileSystem;

class OtherProgram {
public:
    OtherProgram(Clipboard& clipboard, FileSystem& files) : clipboard_(clipboard), files_(files) {}

    void CopyToClipboard(Dib picture);
    void CopyTextToClipboard(const std::string& text);
    void HoldClipboardOpen(bool held);
    // What the clipboard holds: its bitmap (nullptr for none) and its text
    // ("" for none).
    HBITMAP ClipboardBitmap() const;
    std::string ClipboardText() const;
    // Held, the file is shared with no one; it is made, empty, when it does
    // not exist.
    void HoldFileOpen(const std::string& path, bool held);

private:
    Clipboard& clipboard_;
    FileSystem& files_;
};

}  // namespace win
