/*
 * Implements LoadLibraryA, GetProcAddress and FreeLibrary on the current session's module table,
 * turning each failure into a null or FALSE result with the thread's last error set.
 */
#include "platform/win/loader_calls.h"

#include "platform/win/last_error.h"
#include "platform/win/session.h"
#include "platform/win/loader.h"

HMODULE LoadLibraryA(LPCSTR file_name) {
    win::Session& sys = win::CurrentSession();
    // A null or empty name fails with ERROR_MOD_NOT_FOUND before any lookup; an unknown or missing
    // module reports the same code.
    if (file_name == nullptr || *file_name == '\0') {
        sys.last_error.Set(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const HMODULE module = sys.modules.Load(file_name);
    if (module == nullptr) sys.last_error.Set(ERROR_MOD_NOT_FOUND);
    return module;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name) {
    win::Session& sys = win::CurrentSession();
    if (proc_name == nullptr) {
        sys.last_error.Set(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    DWORD error = 0;
    // Find reports ERROR_MOD_NOT_FOUND for a handle with no references and ERROR_PROC_NOT_FOUND
    // for an unknown name.
    const FARPROC proc = sys.modules.Find(module, proc_name, error);
    if (proc == nullptr) sys.last_error.Set(error);
    return proc;
}

BOOL FreeLibrary(HMODULE module) {
    win::Session& sys = win::CurrentSession();
    if (!sys.modules.Free(module)) {
        sys.last_error.Set(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
