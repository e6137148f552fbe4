/*
 * Disk is a thin front: every call forwards to files_, which holds the drive mapping, free space,
 * read-only folders, write-behind and sync state. The hooks given to AfterEachCreate and
 * AtEachSync are stored directly in files_.
 */
#include "platform/win/disk.h"

#include <utility>

namespace win {

void Disk::MapDrive(char letter, const std::string& host_folder) { files_.MapDrive(letter, host_folder); }

std::string Disk::DriveFolder(char letter) const { return files_.DriveFolder(letter); }

// Only the host side of the resolved path is returned.
std::string Disk::HostPath(const std::string& path) const { return files_.Resolve(path).host; }

void Disk::SetFreeSpace(std::optional<std::uint64_t> bytes) { files_.SetFreeSpace(bytes); }

void Disk::SetFolderReadOnly(const std::string& path, bool read_only) { files_.SetFolderReadOnly(path, read_only); }

void Disk::SetWriteBehind(bool on) { files_.SetWriteBehind(on); }

// Assigning replaces any earlier hook instead of adding to it, and AtEachSync does the same.
void Disk::AfterEachCreate(std::function<void()> change) { files_.after_create = std::move(change); }

void Disk::SetSyncsCountedOnly(bool counted_only) { files_.SetSyncsCountedOnly(counted_only); }

DiskSyncs Disk::Syncs() const { return files_.Syncs(); }

void Disk::AtEachSync(std::function<void(SyncKind, const std::string&)> look) { files_.at_sync = std::move(look); }

}  // namespace win
