/*
 * Maps drive C onto a host folder and writes the desktop's path on that drive into the registry.
 * The two-argument form asks the host for both folders, makes any missing part of the desktop's
 * folder chain, then calls the four-argument form. Neither a desktop that cannot be made nor one
 * outside drive C stops the start; each is only reported on the standard error stream.
 */
#include "platform/win/host_folders.h"

#include "platform/host/files.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"

#include <iostream>

namespace win {
namespace {

// Makes `folder` and every missing folder above it. A Windows profile
// always has its desktop folder; a fresh account here may not have one yet.
bool MakeFolders(const std::string& folder) {
    host::file_status status;
    // An existing path succeeds only when it is a folder; a file of that name fails this call and
    // every call above it.
    if (host::stat_path(folder, status) == host::file_error::none) return status.is_directory;
    const std::size_t slash = folder.find_last_of('/');
    // Parents are made first: "/a/b" makes "/a", then "/a/b". The `slash > 0` test stops at the
    // root, and a path with no slash makes only itself.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) return false;
    const host::file_error made = host::make_directory(folder);
    // `exists` also counts as success, for a folder that appeared between the stat and the make.
    return made == host::file_error::none || made == host::file_error::exists;
}

}  // namespace

bool MountHostFolders(FileSystem& files, Registry& registry, const std::string& drive_c_folder,
                      const std::string& desktop_folder) {
    files.MapDrive('C', drive_c_folder);
    // Only valid after MapDrive. An empty result means the folder has no path on drive C, so no
    // registry value is written.
    const std::string desktop = files.DrivePathOf(desktop_folder);
    if (desktop.empty()) return false;
    registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", desktop);
    return true;
}

void MountHostFolders(FileSystem& files, Registry& registry) {
    const std::string drive_c = host::drive_c_folder();
    const std::string desktop = host::desktop_folder();
    if (!MakeFolders(desktop))
        std::cerr << "fulgrenix: cannot make the desktop folder " << desktop << "; photos cannot be saved there\n";
    if (!MountHostFolders(files, registry, drive_c, desktop))
        std::cerr << "fulgrenix: the desktop folder " << desktop << " is not on drive C (" << drive_c
                  << "); photos go to the folder Fulgrenix at the root of drive C\n";
}

}  // namespace win
