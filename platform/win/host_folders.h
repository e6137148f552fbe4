#pragma once
// Lays the host's folders out as the emulated machine shows them: drive C
// on a host folder, and the user's desktop named in the registry's Shell
// Folders key as a path on that drive.


#include <string>

namespace win {

class FileSystem;
class Registry;

// Maps drive C onto `drive_c_folder` and writes the drive path of
// `desktop_folder` as the "Desktop" value. A desktop outside drive C's
// folder has no drive path; the value is then left out (the photos go to
// the root of drive C) and false is returned.
bool MountHostFolders(FileSystem& files, Registry& registry, const std::string& drive_c_folder,
                      const std::string& desktop_folder);
// The same from the host's settings: FULGRENIX_DRIVE_C (default "/") and
// FULGRENIX_DESKTOP (default the XDG desktop directory, else ~/Desktop).
void MountHostFolders(FileSystem& files, Registry& registry);

}  // namespace win
