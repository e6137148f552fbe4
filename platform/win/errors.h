#pragma once
// The texts of the system error codes, as the French system gives them.

#include "platform/win/error_codes.h"
#include "platform/win/types.h"
#include "platform/win/winuser.h"

#include <cstdarg>

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;

// Only the system's own texts are known (FORMAT_MESSAGE_FROM_SYSTEM), into
// the caller's buffer; each ends in "\r\n" as the system's do. An unknown
// code gives 0 with ERROR_MR_MID_NOT_FOUND, a buffer too small 0 with
// ERROR_INSUFFICIENT_BUFFER.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD message_id, DWORD language_id, LPSTR buffer, DWORD size,
                     va_list* arguments);
