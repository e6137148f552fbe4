/*
 * Emulates the Windows file calls on the host's disk. Drive letters map onto host folders, and
 * Resolve turns a Windows path into a host path. Each call checks Impl's state (open handles,
 * read-only folders, files held by other programs), acts on the host and leaves a Windows code in
 * LastError. CreateFile registers a handle, Write and MarkForDeletion act on it, and Close settles
 * and drops it: a CREATE_NEW file is staged and takes its name only when Close commits it through
 * CountedWaits, while CREATE_ALWAYS writes the named file in place.
 */
#include "platform/win/files.h"

#include "platform/host/files.h"
#include "platform/win/last_error.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace win {

struct FileSystem::Impl {
    // The product's waits on the disk, counted, or only counted.
    class CountedWaits final : public host::disk_waits {
    public:
        explicit CountedWaits(FileSystem& files) : files_(files) {}
        // Counts the sync first, so it is counted even when `counted_only` skips the real wait;
        // the hook is read from the FileSystem at each call, so one set at any time is used.
        host::file_error data(host::file& staged, const std::string& path) override {
            ++counts.files;
            if (files_.at_sync) files_.at_sync(SyncKind::file_data, path);
            return counted_only ? host::file_error::none : host::real_disk_waits().data(staged, path);
        }
        host::file_error folder(const std::string& path) override {
            ++counts.folders;
            if (files_.at_sync) files_.at_sync(SyncKind::folder, path);
            return counted_only ? host::file_error::none : host::real_disk_waits().folder(path);
        }
        DiskSyncs counts;
        bool counted_only = false;

    private:
        FileSystem& files_;
    };
    explicit Impl(FileSystem& files) : waits(files) {}
    CountedWaits waits;
    struct OpenFile {
        host::file file;      // a file opened in place
        host::new_file made;  // or a new one, named at close
        std::string host_path;
        bool remove_at_close = false;
        DWORD access = 0;
        DWORD share = 0;
        // Set only by Write under write-behind, when a write stored more than the free space left;
        // Close then reports ERROR_DISK_FULL.
        bool overran_disk = false;  // a write-behind cache took more than the disk holds
    };
    std::map<char, std::string> drives;
    std::map<HANDLE, OpenFile> handles;
    std::uintptr_t next_handle = 0x70000;
    std::set<std::string> read_only_folders;  // host paths
    std::set<std::string> held_by_others;     // host paths
    // Folders whose abandoned staging files were cleared this session.
    std::set<std::string> swept_folders;

    // Whether a new opener asking `access` and allowing `share` may open
    // the file, given everyone who has it open now.
    bool SharingAllows(const std::string& host_path, DWORD access, DWORD share) const {
        // A file held by another program shares with no one, so every opener is refused.
        if (held_by_others.count(host_path) != 0) return false;
        for (const auto& [handle, open] : handles) {
            if (open.host_path != host_path) continue;
            // Sharing is checked both ways: a holder with GENERIC_WRITE and FILE_SHARE_READ admits
            // a reader, but not one asking GENERIC_READ with share 0, since that would not let the
            // holder go on writing.
            const bool reads = (access & GENERIC_READ) != 0, writes = (access & GENERIC_WRITE) != 0;
            const bool they_read = (open.access & GENERIC_READ) != 0, they_write = (open.access & GENERIC_WRITE) != 0;
            if ((reads && !(open.share & FILE_SHARE_READ)) || (writes && !(open.share & FILE_SHARE_WRITE)))
                return false;
            if ((they_read && !(share & FILE_SHARE_READ)) || (they_write && !(share & FILE_SHARE_WRITE))) return false;
        }
        return true;
    }
    // A staged new file has no entry on the host yet, so this is how the other calls find it by
    // name.
    bool IsBeingMade(const std::string& host_path) const {
        return std::any_of(handles.begin(), handles.end(), [&](const auto& entry) {
            return entry.second.made.is_open() && entry.second.host_path == host_path;
        });
    }
    bool IsOpen(const std::string& host_path) const {
        if (held_by_others.count(host_path) != 0) return true;
        return std::any_of(handles.begin(), handles.end(),
                           [&](const auto& entry) { return entry.second.host_path == host_path; });
    }
    bool InReadOnlyFolder(const std::string& host_path) const {
        // The parent is the text before the last '/', so only a folder's direct entries count:
        // with "/srv/c/p" read-only, "/srv/c/p/a.jpg" is inside but "/srv/c/p/q/a.jpg" is not; a
        // path right under the root has parent "/".
        const auto slash = host_path.find_last_of('/');
        const std::string parent = slash == 0 ? "/" : host_path.substr(0, slash);
        return read_only_folders.count(parent) != 0;
    }
};

namespace {

DWORD FromHost(host::file_error error) {
    switch (error) {
        case host::file_error::none: return ERROR_SUCCESS;
        case host::file_error::not_found: return ERROR_FILE_NOT_FOUND;
        case host::file_error::parent_missing: return ERROR_PATH_NOT_FOUND;
        case host::file_error::exists: return ERROR_FILE_EXISTS;
        case host::file_error::is_directory:
        case host::file_error::access_denied: return ERROR_ACCESS_DENIED;
        case host::file_error::no_space: return ERROR_DISK_FULL;
        case host::file_error::name_too_long: return ERROR_FILENAME_EXCED_RANGE;
        case host::file_error::other: return ERROR_GEN_FAILURE;
    }
    return ERROR_GEN_FAILURE;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters Windows refuses in a file or folder name.
bool ValidName(const std::string& part) {
    // Control characters below 32 and any of <>:"|?* make a name invalid.
    return std::none_of(part.begin(), part.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"|?*", c) != nullptr;
    });
}

std::vector<std::string> SplitParts(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (IsSeparator(c)) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The host path, or "" with the reason set when the path names nothing.
std::string HostPathOrFail(const FileSystem& fs, LastError& last_error, const std::string& path) {
    const ResolvedPath resolved = fs.Resolve(path);
    if (resolved.error != ERROR_SUCCESS) {
        last_error.Set(resolved.error);
        return "";
    }
    if (resolved.host.empty()) {
        last_error.Set(ERROR_PATH_NOT_FOUND);
        return "";
    }
    return resolved.host;
}

// Serves the setup calls, which throw instead of leaving a code in LastError when the path names
// no host file.
std::string HostPathOrThrow(const FileSystem& fs, const std::string& path) {
    const ResolvedPath resolved = fs.Resolve(path);
    if (resolved.error != ERROR_SUCCESS || resolved.host.empty())
        throw std::invalid_argument("not a path on a mapped drive: " + path);
    return resolved.host;
}

}  // namespace

FileSystem::FileSystem(LastError& last_error) : last_error_(last_error), impl_(std::make_unique<Impl>(*this)) {}
FileSystem::~FileSystem() = default;

void FileSystem::MapDrive(char letter, const std::string& host_folder) {
    std::string folder = host_folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The letter is upper-cased, so 'c' and 'C' are one drive, and a second mapping replaces the
    // first; trailing slashes are trimmed above, keeping a lone "/".
    impl_->drives[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = folder;
}

std::string FileSystem::DriveFolder(char letter) const {
    const auto it = impl_->drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    return it == impl_->drives.end() ? "" : it->second;
}

ResolvedPath FileSystem::Resolve(const std::string& path) const {
    ResolvedPath out;
    if (path.empty()) {
        out.error = ERROR_PATH_NOT_FOUND;
        return out;
    }
    // Two leading separators, in either form, mean a network path, refused before any drive is
    // looked at.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        out.error = ERROR_BAD_NETPATH;
        return out;
    }
    // current_directory_ starts with its drive letter and its folder follows the colon, so
    // substr(2) gives that folder's path.
    const char current_drive = current_directory_[0];
    char drive = current_drive;
    std::string rest = path;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        rest = path.substr(2);
    }
    std::vector<std::string> parts;
    if (rest.empty() || !IsSeparator(rest[0])) {
        // Relative: to the current directory on its own drive, to the root
        // on any other drive.
        if (drive == current_drive) parts = SplitParts(current_directory_.substr(2));
    }
    bool valid = true;
    for (const std::string& part : SplitParts(rest)) {
        if (part == ".") continue;
        // ".." drops the last part but never goes above the root: "D:\..\x" gives "D:\x".
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        valid = valid && ValidName(part);
        parts.push_back(part);
    }
    out.full = std::string(1, drive) + ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) out.full += (i ? "\\" : "") + parts[i];
    if (!parts.empty() && IsSeparator(path.back())) out.full += '\\';
    // The full form is made from the text alone, so a name the file calls
    // refuse still has one.
    if (!valid) {
        out.error = ERROR_INVALID_NAME;
        return out;
    }

    const std::string folder = DriveFolder(drive);
    if (!folder.empty()) {
        out.host = folder;
        // Parts are joined with '/', without doubling it after a drive mapped on "/": with C on
        // "/srv/c", "C:\a\b.jpg" becomes "/srv/c/a/b.jpg"; an unmapped drive leaves `host` empty.
        for (const std::string& part : parts) out.host += (out.host.back() == '/' ? "" : "/") + part;
    }
    return out;
}

// Among the mapped folders that hold the path, the longest wins: with C on "/srv" and D on
// "/srv/d", "/srv/d/x" gives "D:\x"; on an equal length the earlier letter stays.
std::string FileSystem::DrivePathOf(const std::string& host_path) const {
    std::string best;
    std::size_t best_length = 0;
    // A folder matches the path itself or a path that continues it after a '/', so "/srv/cat" is
    // not under "/srv/c".
    for (const auto& [letter, folder] : impl_->drives) {
        std::string tail;
        if (host_path == folder) {
            tail = "";
        } else if (folder == "/" && !host_path.empty() && host_path[0] == '/') {
            tail = host_path.substr(1);
        } else if (host_path.size() > folder.size() && host_path.compare(0, folder.size(), folder) == 0 &&
                   host_path[folder.size()] == '/') {
            tail = host_path.substr(folder.size() + 1);
        } else {
            continue;
        }
        if (!best.empty() && folder.size() <= best_length) continue;
        std::replace(tail.begin(), tail.end(), '/', '\\');
        while (!tail.empty() && tail.back() == '\\') tail.pop_back();
        best = std::string(1, letter) + ":\\" + tail;
        best_length = folder.size();
    }
    return best;
}

void FileSystem::SetFolderReadOnly(const std::string& path, bool read_only) {
    const std::string host_path = HostPathOrThrow(*this, path);
    if (read_only)
        impl_->read_only_folders.insert(host_path);
    else
        impl_->read_only_folders.erase(host_path);
}

void FileSystem::HoldOpenByOtherProgram(const std::string& path, bool held) {
    const std::string host_path = HostPathOrThrow(*this, path);
    if (!held) {
        impl_->held_by_others.erase(host_path);
        return;
    }
    // An absent file is made so there is something to hold; an existing one is held as it is, and
    // releasing it leaves the file on disk.
    host::file file;
    const host::file_error error = host::file::create(host_path, host::create_mode::exclusive, file);
    if (error != host::file_error::none && error != host::file_error::exists)
        throw std::invalid_argument("cannot hold a file there: " + path);
    impl_->held_by_others.insert(host_path);
}

void FileSystem::SetSyncsCountedOnly(bool counted_only) { impl_->waits.counted_only = counted_only; }

DiskSyncs FileSystem::Syncs() const { return impl_->waits.counts; }

std::size_t FileSystem::OpenHandles() const { return impl_->handles.size(); }

DWORD FileSystem::GetAttributes(const std::string& path) {
    const std::string host_path = HostPathOrFail(*this, last_error_, path);
    if (host_path.empty()) return INVALID_FILE_ATTRIBUTES;
    host::file_status status;
    const host::file_error error = host::stat_path(host_path, status);
    if (error != host::file_error::none) {
        // A staged new file is not on the host yet but is reported as a plain file.
        if (impl_->IsBeingMade(host_path)) return FILE_ATTRIBUTE_ARCHIVE;
        last_error_.Set(FromHost(error));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = status.is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (status.read_only && !status.is_directory) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

BOOL FileSystem::CreateDirectory(const std::string& path) {
    const std::string host_path = HostPathOrFail(*this, last_error_, path);
    if (host_path.empty()) return FALSE;
    host::file_status status;
    // Anything already at the name, file or folder, fails with ERROR_ALREADY_EXISTS before the
    // read-only folder is checked.
    if (host::stat_path(host_path, status) == host::file_error::none) {
        last_error_.Set(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (impl_->InReadOnlyFolder(host_path)) {
        last_error_.Set(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const host::file_error error = host::make_directory(host_path);
    if (error != host::file_error::none) {
        // A name that appeared since the check is also reported as ERROR_ALREADY_EXISTS, not
        // FromHost's ERROR_FILE_EXISTS.
        last_error_.Set(error == host::file_error::exists ? ERROR_ALREADY_EXISTS : FromHost(error));
        return FALSE;
    }
    last_error_.Set(ERROR_SUCCESS);
    return TRUE;
}

HANDLE FileSystem::CreateFile(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    if (disposition != CREATE_NEW && disposition != CREATE_ALWAYS) {
        last_error_.Set(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string host_path = HostPathOrFail(*this, last_error_, path);
    if (host_path.empty()) return INVALID_HANDLE_VALUE;

    // A new file needs no look first: the host's exclusive creation says
    // when the name is taken.
    host::file_status status;
    const bool being_made = impl_->IsBeingMade(host_path);
    if (being_made && disposition == CREATE_NEW) {
        last_error_.Set(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    // With CREATE_NEW the host is not asked, so `existed` is true only for CREATE_ALWAYS, and
    // `status` then holds the host's answer unless the file was found among the staged ones.
    const bool existed = being_made ||
                         (disposition != CREATE_NEW && host::stat_path(host_path, status) == host::file_error::none);
    if (existed) {
        if (status.is_directory || status.read_only) {
            last_error_.Set(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // Replacing empties the file, so it must wait for everyone else.
        if (!impl_->SharingAllows(host_path, access, share)) {
            last_error_.Set(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    } else if (impl_->InReadOnlyFolder(host_path)) {
        // A name that is taken is found before the right to create is asked.
        const bool taken = host::stat_path(host_path, status) == host::file_error::none;
        // CREATE_NEW reaches here even over an existing file, which is looked for now so it
        // reports ERROR_FILE_EXISTS rather than ERROR_ACCESS_DENIED.
        last_error_.Set(taken ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    Impl::OpenFile open;
    host::file_error error;
    if (disposition == CREATE_NEW) {
        // What writers killed earlier left in the folder goes first.
        const std::string folder = host_path.substr(0, std::max<std::size_t>(1, host_path.find_last_of('/')));
        // The sweep runs on the first CREATE_NEW in each folder per session, since insert reports
        // a new entry only once; the folder of "/a.jpg" is "/".
        if (impl_->swept_folders.insert(folder).second) host::remove_abandoned_staging_files(folder);
        // Staged until Close commits it, so a writer that dies leaves nothing under the real name.
        error = host::new_file::create(host_path, open.made);
    } else {
        error = host::file::create(host_path, host::create_mode::replace, open.file);
    }
    if (error != host::file_error::none) {
        last_error_.Set(FromHost(error));
        return INVALID_HANDLE_VALUE;
    }
    open.host_path = host_path;
    open.access = access;
    open.share = share;
    const HANDLE handle = reinterpret_cast<HANDLE>(impl_->next_handle);
    impl_->next_handle += 4;
    impl_->handles.emplace(handle, std::move(open));
    // The hook runs with the handle already registered, so it sees the file as open and being
    // made.
    if (after_create) after_create();
    // Set after the hook, so a call the hook makes cannot change the code the caller reads;
    // replacing a file reports ERROR_ALREADY_EXISTS although it succeeds.
    last_error_.Set(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL FileSystem::Write(HANDLE file, const void* data, DWORD size, DWORD* written) {
    if (written == nullptr) {
        last_error_.Set(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *written = 0;
    const auto it = impl_->handles.find(file);
    if (it == impl_->handles.end()) {
        last_error_.Set(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((it->second.access & GENERIC_WRITE) == 0) {
        last_error_.Set(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::size_t allowed = size;
    // Without write-behind the write is cut to the free space left; with it the whole buffer goes
    // out and the overrun shows at close.
    if (free_space_ && !write_behind_) allowed = static_cast<std::size_t>(std::min<std::uint64_t>(size, *free_space_));
    std::size_t stored = 0;
    Impl::OpenFile& open = it->second;
    host::file_error error = open.made.is_open() ? open.made.write_all(data, allowed, stored)
                                                 : open.file.write_all(data, allowed, stored);
    if (free_space_) {
        // Free space falls by what was stored and stops at zero. With 100 bytes free, a 150-byte
        // write stores 100 and fails with ERROR_DISK_FULL; under write-behind it stores 150,
        // succeeds and marks the file for Close.
        if (stored > *free_space_) it->second.overran_disk = true;
        *free_space_ -= std::min<std::uint64_t>(stored, *free_space_);
    }
    *written = static_cast<DWORD>(stored);
    // A short store with no host error is taken as a full disk.
    if (error == host::file_error::none && stored < size) error = host::file_error::no_space;
    if (error != host::file_error::none) {
        last_error_.Set(FromHost(error));
        return FALSE;
    }
    return TRUE;
}

BOOL FileSystem::MarkForDeletion(HANDLE file, bool remove) {
    const auto it = impl_->handles.find(file);
    if (it == impl_->handles.end()) {
        last_error_.Set(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((it->second.access & DELETE) == 0) {
        last_error_.Set(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A new file is not in the folder yet, so nothing can stop it going.
    if (!it->second.made.is_open() && impl_->InReadOnlyFolder(it->second.host_path)) {
        last_error_.Set(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Passing false clears an earlier mark; nothing is removed before Close.
    it->second.remove_at_close = remove;
    return TRUE;
}

BOOL FileSystem::Close(HANDLE file) {
    const auto it = impl_->handles.find(file);
    if (it == impl_->handles.end()) {
        last_error_.Set(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Impl::OpenFile& open = it->second;
    host::file_error error = host::file_error::none;
    if (open.made.is_open()) {
        // A staged file that is to go or that overran the disk is abandoned and never takes its
        // name; only the overrun is reported as an error.
        if (open.remove_at_close || open.overran_disk) {
            open.made.abandon();
            if (open.overran_disk) error = host::file_error::no_space;
        } else {
            // Commit names the file and makes its syncs through CountedWaits, which is where they
            // are counted.
            error = open.made.commit(impl_->waits);
        }
    } else {
        error = open.file.close();
        if (error == host::file_error::none && open.overran_disk) error = host::file_error::no_space;
        // The file is removed only after it is closed, and a failure to remove it is not reported.
        if (open.remove_at_close) host::remove_file(open.host_path);
    }
    // The handle is dropped even when the close fails, so a second Close of it gives
    // ERROR_INVALID_HANDLE.
    impl_->handles.erase(it);
    if (error != host::file_error::none) {
        last_error_.Set(FromHost(error));
        return FALSE;
    }
    return TRUE;
}

BOOL FileSystem::DeleteFile(const std::string& path) {
    const std::string host_path = HostPathOrFail(*this, last_error_, path);
    if (host_path.empty()) return FALSE;
    // A staged file is checked first, since the host would not find it and would give
    // ERROR_FILE_NOT_FOUND.
    if (impl_->IsBeingMade(host_path)) {
        last_error_.Set(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    host::file_status status;
    const host::file_error found = host::stat_path(host_path, status);
    if (found != host::file_error::none) {
        last_error_.Set(FromHost(found));
        return FALSE;
    }
    // These checks come before the open check, so a read-only file that is also open gives
    // ERROR_ACCESS_DENIED.
    if (status.is_directory || status.read_only || impl_->InReadOnlyFolder(host_path)) {
        last_error_.Set(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Nobody here opens files for deletion, so an open file stays.
    if (impl_->IsOpen(host_path)) {
        last_error_.Set(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    const host::file_error error = host::remove_file(host_path);
    if (error != host::file_error::none) {
        last_error_.Set(FromHost(error));
        return FALSE;
    }
    return TRUE;
}

}  // namespace win
