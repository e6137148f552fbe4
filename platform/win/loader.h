#pragma once
// The module loader of the emulated Windows. There are no files to map:
// the modules a program can load are built into the session, each with its
// table of exported functions, and the host can take one off the machine.

#include "platform/win/error_codes.h"
#include "platform/win/types.h"

#include <map>
#include <string>
#include <vector>


namespace win {

// Where the system keeps its libraries; bare module names are looked up there.
inline constexpr const char* kSystemDirectory = "C:\\windows\\system32";
inline constexpr const char* kCaptureLibraryPath = "C:\\windows\\system32\\avicap32.dll";

class ModuleTable {
public:
    // Builds a module into the session (the session adds the capture
    // library); adding a path again replaces its exports.
    void AddBuiltIn(const std::string& path, std::map<std::string, FARPROC> exports);
    // The host takes a module off the machine (or puts it back): loading it
    // fails from then on. A module already loaded stays usable.
    void SetMissing(const std::string& path, bool missing);

    // Paths compare as Windows compares them: without case, '/' as '\',
    // doubled separators as one; a bare name is looked up in the system
    // directory and ".dll" is added when no extension is given.
    static std::string Canonical(const std::string& name);

    // nullptr when the module does not exist; otherwise one more reference.
    HMODULE Load(const std::string& name);
    // nullptr, with the reason in `error`, for an unknown handle or name.
    FARPROC Find(HMODULE module, const std::string& proc_name, DWORD& error) const;
    // Drops one reference; false for a handle that is not loaded.
    bool Free(HMODULE module);
    bool IsLoaded(const std::string& name) const;

private:
    struct Module {
        std::string path;  // canonical
        std::map<std::string, FARPROC> exports;
        HMODULE handle = nullptr;
        bool missing = false;
        int references = 0;
    };
    Module* ByPath(const std::string& name);
    const Module* ByPath(const std::string& name) const;
    const Module* ByHandle(HMODULE module) const;

    std::vector<Module> modules_;
};

}  // namespace win
