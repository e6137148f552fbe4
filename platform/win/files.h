#pragma once
// Files of the emulated Windows: drive paths mapped onto host folders, and
// the work of the file calls, with Windows' error codes.

#include "platform/win/error_codes.h"
#include "platform/win/types.h"

#include <cstddef>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace win {

class LastError;

// A Windows path in its full form and the host path it names.
struct ResolvedPath {
    DWORD error = ERROR_SUCCESS;  // why the path names nothing, else ERROR_SUCCESS
    std::string full;             // "C:\a\b" as GetFullPathNameA gives it
    std::string host;             // empty when the drive is not mapped
};

// The waits for the disk that let a new file survive a power cut.
struct DiskSyncs {
    std::uint64_t files = 0;    // a new file's data, before it took its name
    std::uint64_t folders = 0;  // the folder's entries, once it had it
};
enum class SyncKind { file_data, folder };

class FileSystem {
public:
    // Failing calls leave their reason in `last_error`.
    explicit FileSystem(LastError& last_error);
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // A fresh session has no drives, so nothing touches the host's disk
    // until the host settings or a test map drive C.
    void MapDrive(char letter, const std::string& host_folder);
    // "" when the drive is not mapped.
    std::string DriveFolder(char letter) const;

    // Either separator; doubled separators collapse and "." and ".." are
    // resolved as Windows does; a leading double separator (a network path)
    // is not supported.
    ResolvedPath Resolve(const std::string& path) const;
    // The drive path of a host path ("C:\..."), or "" when no mapped drive
    // holds it.
    std::string DrivePathOf(const std::string& host_path) const;

    // What the machine can do to the program, for tests and tools.
    // Writes store at most this many bytes more in all (a disk filling up);
    // nullopt is no limit.
    void SetFreeSpace(std::optional<std::uint64_t> bytes) { free_space_ = bytes; }
    // Writes go to a cache and meet the disk only when the file is closed,
    // as on a network share: a disk that fills up then fails the close, not
    // the write.
    void SetWriteBehind(bool on) { write_behind_ = on; }
    // Runs after every file the calls below create, so that a test can
    // change the disk while the program writes.
    std::function<void()> after_create;
    // Every sync is counted; with `counted_only` none is made, so that a
    // run of a hundred thousand photos does not wait on the disk for each.
    void SetSyncsCountedOnly(bool counted_only);
    DiskSyncs Syncs() const;
    // Runs at every sync, before the wait, with the host path of the file
    // about to take its name (file_data) or of its folder (folder).
    std::function<void(SyncKind, const std::string&)> at_sync;
    // Nothing can be created or removed in the folder, as when its access
    // list allows only reading.
    void SetFolderReadOnly(const std::string& path, bool read_only);
    // Another program holds the file open, sharing it with no one. The file
    // is made, empty, when it does not exist.
    void HoldOpenByOtherProgram(const std::string& path, bool held);
    std::size_t OpenHandles() const;

    // The work of the file calls below.
    DWORD GetAttributes(const std::string& path);
    BOOL CreateDirectory(const std::string& path);
    HANDLE CreateFile(const std::string& path, DWORD access, DWORD share, DWORD disposition);
    BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* written);
    BOOL MarkForDeletion(HANDLE file, bool remove);
    BOOL Close(HANDLE file);
    BOOL DeleteFile(const std::string& path);

private:
    struct Impl;
    LastError& last_error_;
    std::unique_ptr<Impl> impl_;
    std::string current_directory_ = "C:\\";
    std::optional<std::uint64_t> free_space_;
    bool write_behind_ = false;
};

}  // namespace win

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;

using BOOLEAN = unsigned char;
enum FILE_INFO_BY_HANDLE_CLASS { FileDispositionInfo = 4 };
struct FILE_DISPOSITION_INFO {
    BOOLEAN DeleteFile;
};

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});
