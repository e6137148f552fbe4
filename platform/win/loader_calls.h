#pragma once
// The loader calls of the emulated Windows, on the session's modules.

#include "platform/win/loader.h"
#include "platform/win/errors.h"
#include "platform/win/types.h"

HMODULE LoadLibraryA(LPCSTR file_name);
FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name);
BOOL FreeLibrary(HMODULE module);
