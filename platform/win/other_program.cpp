#include "platform/win/other_program.h"

#include "platform/win/system.h"

#include <utility>

namespace win {

void OtherProgram::CopyToClipboard(Dib picture) { system_.clipboard().PutBitmapFromOtherProgram(std::move(picture)); }

void OtherProgram::CopyTextToClipboard(const std::string& text) { system_.clipboard().PutTextFromOtherProgram(text); }

void OtherProgram::HoldClipboardOpen(bool held) { system_.clipboard().HoldOpenByOtherProgram(held); }

void OtherProgram::HoldFileOpen(const std::string& path, bool held) {
    system_.files().HoldOpenByOtherProgram(path, held);
}

}  // namespace win
