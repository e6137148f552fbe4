#pragma once
// What the program holds of the machine, as a process viewer shows it:
// open registry keys and files, GDI objects, loaded libraries. Tests watch
// it for leaks.

#include <cstddef>
#include <string>

namespace win {

class FileSystem;
class GdiTable;
class ModuleTable;
class Registry;

class ResourceMonitor {
public:
    ResourceMonitor(const Registry& registry, const FileSystem& files, const GdiTable& gdi, const ModuleTable& modules)
        : registry_(registry), files_(files), gdi_(gdi), modules_(modules) {}

    std::size_t OpenRegistryKeys() const;
    std::size_t OpenFiles() const;
    std::size_t GdiObjects() const;
    // `name` as LoadLibraryA takes it: a path or a bare file name.
    bool IsLoaded(const std::string& name) const;

private:
    const Registry& registry_;
    const FileSystem& files_;
    const GdiTable& gdi_;
    const ModuleTable& modules_;
};

}  // namespace win
