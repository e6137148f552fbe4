/*
 * Passes each registry call straight to the current session's Registry, found anew on every call,
 * so with no session running each call throws std::logic_error.
 */
#include "platform/win/registry_calls.h"

#include "platform/win/session.h"
#include "platform/win/registry.h"

namespace {
win::Registry& Hive() { return win::CurrentSession().registry; }
}  // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM desired, PHKEY result) {
    return Hive().Open(key, sub_key, desired, result);
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    return Hive().Query(key, name, type, data, size);
}

LONG RegCloseKey(HKEY key) { return Hive().Close(key); }
