/*
 * Implements the host file layer on POSIX calls, returning failures as the small set of file_error
 * kinds. `file` owns one descriptor and retries calls interrupted by signals (EINTR). `new_file`
 * builds on it: bytes go to an exclusively created staging file beside the target, which is synced
 * through a disk_waits and then renamed or linked to its real name at commit. Staging names carry
 * the process id and a per-process serial, so remove_abandoned_staging_files can tell leftovers of
 * ended writers from live ones. The rest derives the temporary, drive C and desktop folders from
 * the environment and user-dirs.dirs.
 */
#include "platform/host/files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <atomic>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

// ENOENT maps to not_found here, but callers that know more override it: missing_part, or
// parent_missing where the call itself makes the last part. Any code not listed becomes other.
file_error from_errno(int code) {
    switch (code) {
        case ENOENT: return file_error::not_found;
        case ENOTDIR: return file_error::parent_missing;
        case EEXIST: return file_error::exists;
        case EISDIR: return file_error::is_directory;
        case EACCES:
        case EPERM:
        case EROFS: return file_error::access_denied;
        case ENOSPC:
        case EDQUOT: return file_error::no_space;
        case ENAMETOOLONG: return file_error::name_too_long;
        default: return file_error::other;
    }
}

// Examples: "a/b" gives "a", "/a" gives "/", "a" gives ".", and "a/" gives "a", the path itself
// without its slash.
std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// stat follows links, so a link to a folder counts as a folder; any stat failure reads as not a
// folder.
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT says only that something on the way is missing; callers need to
// know whether it was the last part or a folder above it.
file_error missing_part(const std::string& path) {
    // Example: "/t/x/y" is missing; if "/t/x" is a folder the answer is not_found, and if "/t/x"
    // is missing or a file it is parent_missing.
    return is_directory(parent_of(path)) ? file_error::not_found : file_error::parent_missing;
}

// Unset and set-but-empty both give "", and callers treat them alike.
std::string getenv_string(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A set HOME wins even when it names no folder; only an empty or unset one falls back to the
// password database, and the result may still be empty.
std::string home_folder() {
    std::string home = getenv_string("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) home = pw->pw_dir;
    }
    return home;
}

// Made absolute against the working folder, or kept as given when that fails; lexically_normal
// drops "." and ".." without touching the disk, so links stay unresolved. Example: "/a/b/../c/"
// becomes "/a/c/", then "/a/c"; "/" keeps its slash.
std::string absolute_clean(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) p = path;
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// The XDG_DESKTOP_DIR line of user-dirs.dirs: "$HOME/..." or an absolute
// path in double quotes. Empty when there is no such line.
std::string xdg_desktop_folder(const std::string& home, std::string config) {
    // An empty config means XDG_CONFIG_HOME was unset; a missing file leaves the stream failed, so
    // the loop never runs and the result is empty.
    if (config.empty()) config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=";
    std::string found;
    while (std::getline(in, line)) {
        // Leading blanks are skipped; blank lines and comments are passed over.
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        if (line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        // Example: `XDG_DESKTOP_DIR="$HOME/Desk"` leaves `"$HOME/Desk"`; the closing quote is at
        // 11, the text inside is "$HOME/Desk", which becomes home + "/Desk". Anything after the
        // closing quote is ignored.
        if (value.size() < 2 || value.front() != '"') continue;
        const auto close = value.find('"', 1);
        if (close == std::string::npos) continue;
        value = value.substr(1, close - 1);
        // A value that neither starts with "$HOME" nor is absolute, including an empty one, is
        // skipped rather than ending the search.
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        else if (value.empty() || value.front() != '/')
            continue;
        found = value;  // the last line wins, as the shell reading it would
    }
    return found;
}

}  // namespace

// not_found and parent_missing share one text because both are ENOENT to the system; other gets
// the generic input/output text.
const char* file_error_text(file_error error) {
    switch (error) {
        case file_error::none: return "Success";
        case file_error::not_found:
        case file_error::parent_missing: return "No such file or directory";
        case file_error::exists: return "File exists";
        case file_error::is_directory: return "Is a directory";
        case file_error::access_denied: return "Permission denied";
        case file_error::no_space: return "No space left on device";
        case file_error::name_too_long: return "File name too long";
        case file_error::other: break;
    }
    return "Input/output error";
}

// stat follows links; on failure `out` is left untouched. read_only looks only at the owner's
// write bit, not at who asks.
file_error stat_path(const std::string& path, file_status& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int code = errno;
        return code == ENOENT ? missing_part(path) : from_errno(code);
    }
    out.is_directory = S_ISDIR(st.st_mode);
    out.read_only = (st.st_mode & S_IWUSR) == 0;
    return file_error::none;
}

// The 0777 mode is narrowed by the umask. mkdir makes the last part, so its ENOENT can only
// concern a folder above; an existing name, folder or not, gives exists.
file_error make_directory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return file_error::none;
    const int code = errno;
    return code == ENOENT ? file_error::parent_missing : from_errno(code);
}

// unlink removes a link itself, never its target.
file_error remove_file(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return file_error::none;
    const int code = errno;
    if (code == ENOENT) return missing_part(path);
    // Linux says EISDIR for a folder; other systems say EPERM.
    if (code == EISDIR || (code == EPERM && is_directory(path))) return file_error::is_directory;
    return from_errno(code);
}

file::~file() { close(); }

// The moved-from object holds -1, so its destructor closes nothing.
file::file(file&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

// The self-move guard matters: without it close() would shut the very descriptor being kept.
file& file::operator=(file&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// exclusive adds O_NOFOLLOW, so a symbolic link at the name fails instead of being followed;
// replace follows links and truncates. `out` is closed only after the open succeeds, so a failure
// leaves its earlier file open.
file_error file::create(const std::string& path, create_mode mode, file& out) {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mode == create_mode::exclusive ? O_EXCL | O_NOFOLLOW : O_TRUNC);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int code = errno;
        // O_CREAT makes the last part, so a missing part is a folder above it.
        return code == ENOENT ? file_error::parent_missing : from_errno(code);
    }
    out.close();
    out.fd_ = fd;
    return file_error::none;
}

// pread leaves the file offset alone, so reads never disturb write_all's position. On an error
// `got` still counts the bytes read before it; at the end of the file the result is none with
// `got` short.
file_error file::read_at(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) {
    got = 0;
    if (fd_ < 0) return file_error::other;
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (got < size) {
        const ssize_t n = ::pread(fd_, bytes + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return from_errno(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return file_error::none;
}

// write advances the descriptor's offset, starting at 0 after open, so successive calls add on
// after each other. A write of zero bytes is taken as a full disk.
file_error file::write_all(const void* data, std::size_t size, std::size_t& written) {
    written = 0;
    if (fd_ < 0) return file_error::other;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (written < size) {
        const ssize_t n = ::write(fd_, bytes + written, size - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return from_errno(errno);
        }
        if (n == 0) return file_error::no_space;
        written += static_cast<std::size_t>(n);
    }
    return file_error::none;
}

// fdatasync waits for the data and the metadata needed to read it back, not for times.
file_error file::sync() {
    if (fd_ < 0) return file_error::other;
    while (::fdatasync(fd_) != 0) {
        if (errno != EINTR) return from_errno(errno);
    }
    return file_error::none;
}

// fd_ is cleared before closing, so the object is closed even when close fails, and a second
// close() returns none.
file_error file::close() {
    if (fd_ < 0) return file_error::none;
    const int fd = fd_;
    fd_ = -1;
    // Retrying after EINTR could close a descriptor opened meanwhile: on
    // Linux the first call has closed it whatever it says.
    if (::close(fd) == 0 || errno == EINTR) return file_error::none;
    return from_errno(errno);
}

namespace {

// ".fulgrenix-PID-N.part": hidden, and no program's own file name.
constexpr const char* staging_prefix = ".fulgrenix-";
constexpr const char* staging_suffix = ".part";

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The writer's process id in a staging name; 0 when it is none.
long staging_owner(const std::string& name) {
    // Example: ".fulgrenix-1234-7.part" leaves the middle "1234-7", dash at 4, owner 1234.
    const std::string prefix = staging_prefix, suffix = staging_suffix;
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const auto dash = middle.find('-');
    // There must be digits on both sides of the first dash, and at most nine before it, so the pid
    // cannot overflow a long; a second dash fails the digit check below.
    if (dash == std::string::npos || dash == 0 || dash + 1 == middle.size() || dash > 9) return 0;
    long pid = 0;
    for (std::size_t i = 0; i < middle.size(); ++i) {
        const char c = middle[i];
        if (i == dash) continue;
        if (c < '0' || c > '9') return 0;
        if (i < dash) pid = pid * 10 + (c - '0');
    }
    return pid;
}

// The name takes the staged file only where nothing is: renameat2 where
// the file system has it, else a hard link (which never replaces either).
file_error name_without_replacing(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE fails with EEXIST when the name is taken; the link fallback fails with
    // EEXIST too, so neither replaces. After a link the file holds both names until the staging
    // one is removed; on failure the staging file stays for the caller.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return file_error::none;
    int code = errno;
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return file_error::none;
        }
        code = errno;
    }
    return code == ENOENT ? file_error::parent_missing : from_errno(code);
}

// The serial is per process and atomic, so threads never draw the same name; the pid keeps
// processes apart.
std::string next_staging_name(const std::string& folder) {
    static std::atomic<unsigned long> serial{0};
    return folder + "/" + staging_prefix + std::to_string(::getpid()) + "-" + std::to_string(++serial) + staging_suffix;
}

}  // namespace

// O_TMPFILE opens a nameless file in the folder; these three errors mean the folder's file system
// lacks it. The fallback tries serials until a name is free, then removes the name at once, so the
// file is briefly visible; any other open failure ends the loop.
file_error file::create_unnamed(const std::string& folder, file& out) {
    int fd;
    do {
        fd = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a staging name, made
        // exclusively and dropped at once.
        for (;;) {
            const std::string name = next_staging_name(folder);
            do {
                fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd >= 0) ::unlink(name.c_str());
            break;
        }
    }
    if (fd < 0) {
        const int code = errno;
        // Checking folder + "/x" asks whether the folder itself exists: a missing folder is
        // parent_missing, an existing one with ENOENT is not_found.
        return code == ENOENT ? missing_part(folder + "/x") : from_errno(code);
    }
    out.close();
    out.fd_ = fd;
    return file_error::none;
}

bool is_staging_name(const std::string& name) { return staging_owner(name) > 0; }

// O_DIRECTORY makes a path that is a file fail; the descriptor is closed on every path after a
// successful open.
file_error sync_folder(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return from_errno(errno);
    file_error error = file_error::none;
    while (::fsync(fd) != 0) {
        // A folder some file systems cannot sync (EINVAL) has nothing to wait for.
        if (errno == EINTR) continue;
        if (errno != EINVAL) error = from_errno(errno);
        break;
    }
    ::close(fd);
    return error;
}

namespace {

// The real waits: data is fdatasync on the staged file, the target name being unused; folder is
// sync_folder.
class waits_on_the_disk final : public disk_waits {
public:
    file_error data(file& staged, const std::string&) override { return staged.sync(); }
    file_error folder(const std::string& path) override { return sync_folder(path); }
};

}  // namespace

// One instance for the process, built on first use.
disk_waits& real_disk_waits() {
    static waits_on_the_disk waits;
    return waits;
}

// Destroying an uncommitted file removes its staging file; after commit or abandon nothing is left
// to remove.
new_file::~new_file() { abandon(); }

// staging_ is cleared explicitly because a moved-from string need not be empty, and the moved-from
// file_ already holds -1, so the source's destructor touches nothing.
new_file::new_file(new_file&& other) noexcept
    : file_(std::move(other.file_)),
      path_(std::move(other.path_)),
      staging_(std::move(other.staging_)),
      replacing_(other.replacing_) {
    other.staging_.clear();
}

new_file& new_file::operator=(new_file&& other) noexcept {
    if (this != &other) {
        abandon();
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
        staging_ = std::move(other.staging_);
        replacing_ = other.replacing_;
        other.staging_.clear();
    }
    return *this;
}

file_error new_file::create(const std::string& path, new_file& out) { return stage(path, false, out); }

file_error new_file::create_replacing(const std::string& path, new_file& out) { return stage(path, true, out); }

// Abandoning `out` first keeps its earlier staging file from being left behind. lstat counts any
// link at the name as taken, even a dangling one; this check only fails early, as commit's naming
// without replacing settles a race.
file_error new_file::stage(const std::string& path, bool replacing, new_file& out) {
    out.abandon();
    if (!replacing) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) return file_error::exists;
        if (errno != ENOENT) return from_errno(errno);
    }
    const std::string folder = folder_of(path);
    for (;;) {
        std::string staging = next_staging_name(folder);
        // Exclusive, so a link planted at the name is never followed.
        const file_error error = file::create(staging, create_mode::exclusive, out.file_);
        if (error == file_error::exists) continue;  // left by an earlier process of the same id, or planted
        if (error != file_error::none) return error;
        out.path_ = path;
        out.staging_ = std::move(staging);
        out.replacing_ = replacing;
        return file_error::none;
    }
}

// An empty staging_ means never staged, committed or abandoned. A closed file was sealed already,
// so sealing again, or committing after seal, syncs nothing. A sync error is reported ahead of a
// close error, and either abandons.
file_error new_file::seal(disk_waits& waits) {
    if (staging_.empty()) return file_error::other;
    if (!file_.is_open()) return file_error::none;
    // Synced before it takes its name: renamed first, a power cut can leave
    // the name on an empty file, since the system writes a rename long
    // before the data (ext4 by default, within seconds, against half a
    // minute).
    file_error error = waits.data(file_, path_);
    const file_error closed = file_.close();
    if (error == file_error::none) error = closed;
    if (error != file_error::none) abandon();
    return error;
}

// After a successful seal the file is closed and only the staging name is left to move. A naming
// failure removes the staging file; a failing folder sync is reported but leaves the file named.
file_error new_file::commit(disk_waits& waits, bool sync_folder_after) {
    if (staging_.empty()) return file_error::other;
    file_error error = seal(waits);
    if (error != file_error::none) return error;
    if (replacing_) {
        // rename() replaces a link at the name itself, never its target.
        if (::rename(staging_.c_str(), path_.c_str()) != 0) {
            const int code = errno;
            error = code == ENOENT ? file_error::parent_missing : from_errno(code);
        }
    } else {
        error = name_without_replacing(staging_, path_);
    }
    if (error != file_error::none) {
        ::unlink(staging_.c_str());
        staging_.clear();
        return error;
    }
    staging_.clear();
    return sync_folder_after ? waits.folder(folder_of(path_)) : file_error::none;
}

// Safe to call repeatedly: after commit or a prior abandon staging_ is empty and only the
// already-closed file is touched.
void new_file::abandon() {
    file_.close();
    if (staging_.empty()) return;
    ::unlink(staging_.c_str());
    staging_.clear();
}

// This process's own staging names are skipped, so its live writes stay. kill with signal 0 sends
// nothing; only ESRCH, no such process, lets a file go, so a pid reused by another process keeps
// it. Unreadable folders are left alone.
void remove_abandoned_staging_files(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long owner = staging_owner(name);
        if (owner <= 0 || owner == ::getpid()) continue;
        // EPERM: a writer of another account, still running.
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

// mkdtemp writes the random letters into its argument, hence the writable buffer; it makes the
// folder with mode 0700. An unset or empty TMPDIR means /tmp.
std::string make_temp_folder(const std::string& prefix) {
    std::string base = getenv_string("TMPDIR");
    if (base.empty()) base = "/tmp";
    std::string pattern = base + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot make a temporary folder in " + base);
    return std::string(buffer.data());
}

// Every error, a missing path included, is ignored.
void remove_tree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// A relative setting is made absolute against the working folder.
std::string drive_c_folder() {
    const std::string setting = getenv_string("FULGRENIX_DRIVE_C");
    return setting.empty() ? "/" : absolute_clean(setting);
}

std::string desktop_folder() {
    return desktop_folder_for(getenv_string("FULGRENIX_DESKTOP"), home_folder(), getenv_string("XDG_CONFIG_HOME"));
}

// Example: an empty setting, home "/h" and no XDG line give "/h/Desktop"; an empty home gives
// "/Desktop".
std::string desktop_folder_for(const std::string& setting, const std::string& home, const std::string& config_home) {
    if (!setting.empty()) return absolute_clean(setting);
    const std::string xdg = xdg_desktop_folder(home, config_home);
    if (!xdg.empty()) return absolute_clean(xdg);
    return absolute_clean(home + "/Desktop");
}

}  // namespace host
