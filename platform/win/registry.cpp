/*
 * Keeps the hive as a map from lower-case full paths to keys, and open handles as a map from
 * handle value to path, key id and granted rights. Setup calls take a root and a sub-key and throw
 * std::invalid_argument on a bad one; Open, Query and Close return Windows error codes instead.
 * Every path goes through NormalKeyPath and Lower, so lookups ignore case. Each key gets a fresh
 * id when made, and a handle remembers it, so a key removed and made again no longer matches old
 * handles.
 */
#include "platform/win/registry.h"


#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace win {
namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "a\b" as its lower-case parts joined by single backslashes; "" for an
// empty path. Registry names are case-insensitive.
bool NormalKeyPath(const std::string& sub_key, std::string& out) {
    out.clear();
    if (sub_key.empty()) return true;
    // A leading backslash or an empty part (two backslashes in a row) makes the path invalid; one
    // trailing backslash is dropped, so "Software\Foo\" gives "software\foo".
    if (sub_key.front() == '\\') return false;
    std::string part;
    std::string text = sub_key;
    if (text.back() == '\\') text.pop_back();
    // Runs one step past the end so the last part is flushed like the ones before a backslash.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\') {
            if (part.empty()) return false;
            out += (out.empty() ? "" : "\\") + Lower(part);
            part.clear();
        } else {
            part += text[i];
        }
    }
    return true;
}

bool IsRoot(HKEY key) {
    return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS;
}

}  // namespace

Registry::Registry() {
    // The roots are made first, so they hold ids 1 to 4, and RemoveKey refuses to remove them, so
    // Query on a root handle always finds its key.
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) Make(RootName(root));
}

std::string Registry::RootName(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return "hkey_classes_root";
    if (root == HKEY_CURRENT_USER) return "hkey_current_user";
    if (root == HKEY_LOCAL_MACHINE) return "hkey_local_machine";
    if (root == HKEY_USERS) return "hkey_users";
    return "";
}

std::string Registry::PathOf(HKEY parent, const std::string& sub_key) const {
    std::string base;
    if (IsRoot(parent)) {
        base = RootName(parent);
    } else {
        const auto it = handles_.find(parent);
        // An unknown handle gives "", which callers treat as no key; a valid path is never empty
        // because it starts with a root name.
        if (it == handles_.end()) return "";
        base = it->second.path;
    }
    std::string tail;
    if (!NormalKeyPath(sub_key, tail)) return "";
    return tail.empty() ? base : base + "\\" + tail;
}

Registry::Key& Registry::Make(const std::string& path) {
    // Every key above it exists too, as in a real hive.
    for (std::size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1)) {
        Key& above = keys_[path.substr(0, cut)];
        // operator[] creates each missing ancestor with full access, and an existing key keeps its
        // id: for "hkey_current_user\software\x" the loop makes "hkey_current_user" and
        // "hkey_current_user\software" first.
        if (above.id == 0) above.id = next_id_++;
    }
    Key& key = keys_[path];
    if (key.id == 0) key.id = next_id_++;
    return key;
}

Registry::Key* Registry::Find(const std::string& path) {
    const auto it = keys_.find(path);
    return it == keys_.end() ? nullptr : &it->second;
}

std::string Registry::PathOrThrow(HKEY root, const std::string& key) const {
    if (!IsRoot(root)) throw std::invalid_argument("not a root key");
    const std::string path = PathOf(root, key);
    if (path.empty()) throw std::invalid_argument("not a key path: " + key);
    return path;
}

void Registry::SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                        std::vector<std::uint8_t> data) {
    Make(PathOrThrow(root, key)).values[Lower(name)] = Value{type, std::move(data)};
}

void Registry::SetString(HKEY root, const std::string& key, const std::string& name, const std::string& text) {
    std::vector<std::uint8_t> data(text.begin(), text.end());
    // "abc" is stored as 4 bytes, the last one zero.
    data.push_back(0);
    SetValue(root, key, name, REG_SZ, std::move(data));
}

void Registry::RemoveValue(HKEY root, const std::string& key, const std::string& name) {
    if (Key* found = Find(PathOrThrow(root, key))) found->values.erase(Lower(name));
}

void Registry::RemoveKey(HKEY root, const std::string& key) {
    const std::string path = PathOrThrow(root, key);
    if (path == RootName(root)) throw std::invalid_argument("a root key cannot be removed");
    // Matching on the path plus a backslash keeps "...\ab" when "...\a" is removed. Handles on
    // removed keys stay counted until closed.
    const std::string below = path + "\\";
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (it->first == path || it->first.compare(0, below.size(), below) == 0)
            it = keys_.erase(it);
        else
            ++it;
    }
}

void Registry::SetAccess(HKEY root, const std::string& key, REGSAM granted) {
    Make(PathOrThrow(root, key)).granted = granted;
}

LONG Registry::Open(HKEY parent, const char* sub_key, REGSAM desired, HKEY* result) {
    if (result == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    if (!IsRoot(parent) && handles_.count(parent) == 0) return static_cast<LONG>(ERROR_INVALID_HANDLE);
    std::string tail;
    if (!NormalKeyPath(sub_key != nullptr ? sub_key : "", tail)) return static_cast<LONG>(ERROR_BAD_PATHNAME);
    const std::string path = PathOf(parent, sub_key != nullptr ? sub_key : "");
    const Key* key = Find(path);
    if (key == nullptr) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // The view flags are dropped before the check, so they never count as rights asked for.
    desired &= ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    REGSAM access = desired;
    // MAXIMUM_ALLOWED opens with whatever the key grants, even 0, leaving any denial to Query.
    // Otherwise every bit asked must be granted: KEY_ALL_ACCESS on a key granted KEY_READ fails.
    if (desired & MAXIMUM_ALLOWED) {
        access = key->granted;
    } else if ((desired & ~key->granted) != 0) {
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    // Each Open gets a new value 4 above the last, starting at 0x60000.
    const HKEY handle = reinterpret_cast<HKEY>(next_handle_);
    next_handle_ += 4;
    handles_[handle] = Handle{path, key->id, access};
    *result = handle;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG Registry::Query(HKEY handle, const char* name, DWORD* type, std::uint8_t* data, DWORD* size) {
    const Key* key = nullptr;
    REGSAM access = 0;
    if (IsRoot(handle)) {
        key = Find(RootName(handle));
        // A root handle uses the root key's own rights; it has no handle entry.
        access = key->granted;
    } else {
        const auto it = handles_.find(handle);
        if (it == handles_.end()) return static_cast<LONG>(ERROR_INVALID_HANDLE);
        key = Find(it->second.path);
        // The id check catches a key removed, and perhaps made again, after the handle was opened.
        if (key == nullptr || key->id != it->second.id) return static_cast<LONG>(ERROR_KEY_DELETED);
        access = it->second.access;
    }
    if ((access & KEY_QUERY_VALUE) == 0) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    if (data != nullptr && size == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);

    LONG result = static_cast<LONG>(ERROR_SUCCESS);
    const auto found = key->values.find(Lower(name != nullptr ? name : ""));
    if (found == key->values.end()) {
        result = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    } else {
        const Value& value = found->second;
        const auto length = static_cast<DWORD>(value.data.size());
        if (type != nullptr) *type = value.type;
        // Too small a buffer copies nothing but still reports the type and the size needed: a
        // 4-byte value with *size 2 gives ERROR_MORE_DATA and *size 4.
        if (data != nullptr && *size < length) {
            result = static_cast<LONG>(ERROR_MORE_DATA);
        } else if (data != nullptr && length != 0) {
            std::memcpy(data, value.data.data(), length);
        }
        if (size != nullptr) *size = length;
    }
    // Runs only once the handle and rights checks have passed, whether the value was found or not.
    if (after_query) after_query();
    return result;
}

LONG Registry::Close(HKEY key) {
    // Root keys have no handle entry, so closing one succeeds and changes nothing.
    if (IsRoot(key)) return static_cast<LONG>(ERROR_SUCCESS);
    return static_cast<LONG>(handles_.erase(key) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

}  // namespace win
