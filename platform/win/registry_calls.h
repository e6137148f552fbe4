#pragma once
// The registry calls of the emulated Windows, on the session's hive.

#include "platform/win/registry.h"
#include "platform/win/errors.h"
#include "platform/win/types.h"

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, PHKEY result);
// Without `data`, gives the type and the size only. With it, `*size` says
// how large the buffer is; a buffer too small gives ERROR_MORE_DATA and the
// size needed. Strings are returned as stored: no terminator is added.
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);
