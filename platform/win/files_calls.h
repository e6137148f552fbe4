#pragma once
// The file calls of the emulated Windows, on the session's drives.

#include "platform/win/files.h"
#include "platform/win/errors.h"
#include "platform/win/types.h"

DWORD GetFileAttributesA(LPCSTR path);
BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES* security);
// The create modes are CREATE_NEW and CREATE_ALWAYS; other modes fail with
// ERROR_INVALID_PARAMETER. Sharing is kept between the handles of the
// session and the files other programs hold. A file made by CREATE_NEW
// appears on the host's disk whole or not at all: its name is taken for
// the session at once, but on the disk only when the handle is closed, so
// a process killed while it writes leaves no cut file behind.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flags, HANDLE template_file);
// Synchronous only (no OVERLAPPED). On a full disk it stores what fits,
// says how much in `written`, and fails with ERROR_DISK_FULL.
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, OVERLAPPED* overlapped);
// Only FileDispositionInfo: a file to remove when its handle is closed;
// the handle needs DELETE access. A new file so marked never appears.
BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size);
// The handle is gone either way; FALSE when what was written could not be
// kept after all (the error says why). A new file whose name another
// program took while it was written fails with ERROR_FILE_EXISTS and is
// not kept: nothing is ever replaced.
BOOL CloseHandle(HANDLE object);
BOOL DeleteFileA(LPCSTR path);
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part);
