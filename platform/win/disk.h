#pragma once
// The machine's disk as it can treat a program: drives mapped on host
// folders, a disk that fills up, a folder whose access list allows only
// reading, writes cached until the close as on a network share, and a
// change made while the program writes, and the syncs that make a photo
// hold at a power cut.

#include "platform/win/files.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace win {

class Disk {
public:
    explicit Disk(FileSystem& files) : files_(files) {}

    void MapDrive(char letter, const std::string& host_folder);
    // "" when the drive is not mapped.
    std::string DriveFolder(char letter) const;
    // The host path a path on the machine's drives names ("" for none).
    std::string HostPath(const std::string& path) const;

    // Writes store at most this many bytes more in all; nullopt: no limit.
    void SetFreeSpace(std::optional<std::uint64_t> bytes);
    void SetFolderReadOnly(const std::string& path, bool read_only);
    // Writes meet the disk only when the file is closed, so that a full
    // disk fails the close, not the write.
    void SetWriteBehind(bool on);
    // `change` runs after every file the program creates; nothing: no more
    // changes.
    void AfterEachCreate(std::function<void()> change);

    // The syncs that let a new file survive a power cut, counted; a test
    // disk's cost nothing (a soak of a hundred thousand photos would wait
    // minutes on the real ones). The program's own disk always makes them.
    void SetSyncsCountedOnly(bool counted_only);
    DiskSyncs Syncs() const;
    // `look` runs at every sync, before the wait, with the host path of the
    // file about to take its name or of its folder.
    void AtEachSync(std::function<void(SyncKind, const std::string&)> look);

private:
    FileSystem& files_;
};

}  // namespace win
