#include "platform/win/host_folders.h"

#include "platform/host/files.h"

#include <iostream>

namespace win {

bool MountHostFolders(System& system, const std::string& drive_c_folder, const std::string& desktop_folder) {
    system.files.MapDrive('C', drive_c_folder);
    const std::string desktop = system.files.DrivePathOf(desktop_folder);
    if (desktop.empty()) return false;
    system.registry.SetString(HKEY_CURRENT_USER, kShellFoldersKey, "Desktop", desktop);
    return true;
}

void MountHostFolders(System& system) {
    const std::string drive_c = host::drive_c_folder();
    const std::string desktop = host::desktop_folder();
    if (!MountHostFolders(system, drive_c, desktop))
        std::cerr << "fulgrenix: the desktop folder " << desktop << " is not on drive C (" << drive_c
                  << "); photos go to the folder Fulgrenix at the root of drive C\n";
}

}  // namespace win
