/*
 * Keeps the built-in modules, each with a canonical path, a fixed handle, its exports and a
 * reference count. Lookups by name go through Canonical so differently written paths match;
 * lookups by handle accept only modules with references, so a handle stops working once freed to
 * zero. A module marked missing refuses new loads but keeps the references it has.
 */
#include "platform/win/loader.h"


#include <algorithm>

namespace win {

void ModuleTable::AddBuiltIn(const std::string& path, std::map<std::string, FARPROC> exports) {
    // Adding a known path again swaps only the exports; handle, references and the missing mark
    // stay.
    if (Module* existing = ByPath(path)) {
        existing->exports = std::move(exports);
        return;
    }
    Module m;
    m.path = Canonical(path);
    m.exports = std::move(exports);
    // Modules sit at distinct base addresses, as they would in memory.
    m.handle = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x10000000) + modules_.size() * 0x100000);
    modules_.push_back(std::move(m));
}

void ModuleTable::SetMissing(const std::string& path, bool missing) {
    if (Module* m = ByPath(path)) m->missing = missing;
}

std::string ModuleTable::Canonical(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '/') c = '\\';
        // Runs of separators collapse to one: C:/Dir//X.DLL becomes c:\dir\x.dll.
        if (c == '\\' && !out.empty() && out.back() == '\\') continue;
        out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    // A name with neither separator nor drive colon goes under the lowercased system directory:
    // Kernel32 becomes c:\windows\system32\kernel32.dll.
    if (out.find('\\') == std::string::npos && out.find(':') == std::string::npos) {
        std::string dir = kSystemDirectory;
        std::transform(dir.begin(), dir.end(), dir.begin(),
                       [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
        out = dir + "\\" + out;
    }
    // The extension is looked for only in the file part; with a colon but no separator, rfind
    // gives npos and the +1 wraps to 0, so the whole name is searched.
    const std::size_t file_start = out.rfind('\\') + 1;
    if (out.find('.', file_start) == std::string::npos) out += ".dll";
    return out;
}

HMODULE ModuleTable::Load(const std::string& name) {
    Module* m = ByPath(name);
    if (m == nullptr) return nullptr;
    // A missing module can still be loaded again while it holds references.
    if (m->missing && m->references == 0) return nullptr;
    ++m->references;
    return m->handle;
}

FARPROC ModuleTable::Find(HMODULE module, const std::string& proc_name, DWORD& error) const {
    const Module* m = ByHandle(module);
    if (m == nullptr) {
        error = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    const auto it = m->exports.find(proc_name);
    if (it == m->exports.end()) {
        error = ERROR_PROC_NOT_FOUND;
        return nullptr;
    }
    return it->second;
}

bool ModuleTable::Free(HMODULE module) {
    for (Module& m : modules_) {
        // Freeing stops at zero references: the next Free of the same handle returns false.
        if (m.handle == module && m.references > 0) {
            --m.references;
            return true;
        }
    }
    return false;
}

bool ModuleTable::IsLoaded(const std::string& name) const {
    const Module* m = ByPath(name);
    return m != nullptr && m->references > 0;
}

ModuleTable::Module* ModuleTable::ByPath(const std::string& name) {
    const std::string path = Canonical(name);
    for (Module& m : modules_)
        if (m.path == path) return &m;
    return nullptr;
}

const ModuleTable::Module* ModuleTable::ByPath(const std::string& name) const {
    // The const lookup reuses the non-const one and hands back a const pointer.
    return const_cast<ModuleTable*>(this)->ByPath(name);
}

const ModuleTable::Module* ModuleTable::ByHandle(HMODULE module) const {
    for (const Module& m : modules_)
        if (m.handle == module && m.references > 0) return &m;
    return nullptr;
}

}  // namespace win
