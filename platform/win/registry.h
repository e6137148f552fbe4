#pragma once
// The registry of the emulated Windows: an in-memory hive of keys and typed
// values, with the user's access rights per key.

#include "platform/win/error_codes.h"
#include "platform/win/types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using REGSAM = DWORD;
using PHKEY = HKEY*;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003});

// The current user's shell folders (the desktop among them), under
// HKEY_CURRENT_USER.
constexpr const char* REGSTR_PATH_SPECIAL_FOLDERS =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM WRITE_DAC = 0x00040000;
constexpr REGSAM WRITE_OWNER = 0x00080000;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
constexpr REGSAM KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

namespace win {

class Registry {
public:
    Registry();

    // Setting up the hive, as the host's seeding and tests do. A key is made
    // with the keys above it; the user gets full access to new keys.
    void SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                  std::vector<std::uint8_t> data);
    // A REG_SZ value with its terminating zero byte, as the system stores it.
    void SetString(HKEY root, const std::string& key, const std::string& name, const std::string& text);
    void RemoveValue(HKEY root, const std::string& key, const std::string& name);
    // Removes the key with the keys below it; handles open on them go stale.
    void RemoveKey(HKEY root, const std::string& key);
    // What the user may do with the key: KEY_READ for an account that may
    // only read it, 0 for none.
    void SetAccess(HKEY root, const std::string& key, REGSAM granted);
    // Runs after every value query, so that a test can change the hive
    // between two calls of the program.
    std::function<void()> after_query;
    std::size_t OpenHandles() const { return handles_.size(); }

    // The work of the calls below; Windows error codes.
    LONG Open(HKEY parent, const char* sub_key, REGSAM desired, HKEY* result);
    LONG Query(HKEY key, const char* name, DWORD* type, std::uint8_t* data, DWORD* size);
    LONG Close(HKEY key);

private:
    struct Value {
        DWORD type = REG_NONE;
        std::vector<std::uint8_t> data;
    };
    struct Key {
        std::uint64_t id = 0;
        REGSAM granted = KEY_ALL_ACCESS;
        std::map<std::string, Value> values;  // by lower-case name
    };
    struct Handle {
        std::string path;
        std::uint64_t id = 0;
        REGSAM access = 0;
    };

    // The lower-case full path of a key ("hkey_current_user\software"), or
    // "" when `parent` is no key.
    std::string PathOf(HKEY parent, const std::string& sub_key) const;
    static std::string RootName(HKEY root);
    Key& Make(const std::string& path);
    Key* Find(const std::string& path);
    std::string PathOrThrow(HKEY root, const std::string& key) const;

    std::map<std::string, Key> keys_;
    std::map<HKEY, Handle> handles_;
    std::uint64_t next_id_ = 1;
    std::uintptr_t next_handle_ = 0x60000;
};

}  // namespace win
