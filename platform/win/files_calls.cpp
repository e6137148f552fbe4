/*
 * Forwards the Windows file calls to the current session's file system, passing an empty string
 * wherever the caller gave a null path. WriteFile and SetFileInformationByHandle check their
 * arguments first and fail with ERROR_INVALID_PARAMETER without reaching the file system.
 */
#include "platform/win/files_calls.h"

#include "platform/win/session.h"
#include "platform/win/files.h"
#include "platform/win/winuser.h"

#include <cstring>
#include <string>

namespace {
win::FileSystem& Files() { return win::CurrentSession().files; }
}  // namespace

DWORD GetFileAttributesA(LPCSTR path) { return Files().GetAttributes(path != nullptr ? path : ""); }

BOOL CreateDirectoryA(LPCSTR path, SECURITY_ATTRIBUTES*) {
    return Files().CreateDirectory(path != nullptr ? path : "");
}

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD, HANDLE) {
    return Files().CreateFile(path != nullptr ? path : "", access, share, disposition);
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, OVERLAPPED* overlapped) {
    // A null buffer is accepted only with a size of zero.
    if (overlapped != nullptr || (data == nullptr && size != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Files().Write(file, data, size, written);
}

BOOL SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size) {
    // The buffer must hold at least a whole FILE_DISPOSITION_INFO; only its DeleteFile flag is
    // read.
    if (kind != FileDispositionInfo || info == nullptr || size < sizeof(FILE_DISPOSITION_INFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Files().MarkForDeletion(file, static_cast<const FILE_DISPOSITION_INFO*>(info)->DeleteFile != 0);
}

BOOL CloseHandle(HANDLE object) { return Files().Close(object); }

BOOL DeleteFileA(LPCSTR path) { return Files().DeleteFile(path != nullptr ? path : ""); }

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part) {
    const win::ResolvedPath resolved = Files().Resolve(path != nullptr ? path : "");
    // A path that Resolve calls ERROR_INVALID_NAME still yields its full form here.
    if (resolved.error != ERROR_SUCCESS && resolved.error != ERROR_INVALID_NAME) {
        SetLastError(resolved.error);
        return 0;
    }
    const std::string& full = resolved.full;
    const DWORD length = static_cast<DWORD>(full.size());
    // Too small a buffer returns the size needed, terminator included: for a full path of 4
    // characters, size 4 returns 5, and size 5 copies 5 bytes and returns 4.
    if (buffer == nullptr || size <= length) return length + 1;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (file_part != nullptr) {
        const auto slash = full.find_last_of('\\');
        *file_part = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
    }
    return length;
}
