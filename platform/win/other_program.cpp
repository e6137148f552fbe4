/*
 * Each call forwards to the Clipboard or FileSystem references it was built with, so the object
 * must not outlive them.
 */
#include "platform/win/other_program.h"

#include "platform/win/clipboard.h"
#include "platform/win/files.h"

#include <utility>

namespace win {

void OtherProgram::CopyToClipboard(Dib picture) { clipboard_.PutBitmapFromOtherProgram(std::move(picture)); }

void OtherProgram::CopyTextToClipboard(const std::string& text) { clipboard_.PutTextFromOtherProgram(text); }

void OtherProgram::HoldClipboardOpen(bool held) { clipboard_.HoldOpenByOtherProgram(held); }

HBITMAP OtherProgram::ClipboardBitmap() const { return clipboard_.Bitmap(); }

std::string OtherProgram::ClipboardText() const { return clipboard_.Text(); }

void OtherProgram::HoldFileOpen(const std::string& path, bool held) { files_.HoldOpenByOtherProgram(path, held); }

}  // namespace win
