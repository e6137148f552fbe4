#pragma once
// Files and folders of the real machine, as whole tasks: look at a path,
// make a folder, create a file (only when new, or replacing one), write all
// of a buffer, remove a file; plus the host's own settings for where drive C
// and the user's desktop lie. Errors come back as a small set of kinds, so
// nothing above this layer sees errno.

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

enum class file_error {
    none,
    not_found,       // the last part of the path does not exist
    parent_missing,  // a folder on the way does not exist or is a file
    exists,          // the name is taken
    is_directory,    // a file was asked for and a folder is there
    access_denied,
    no_space,
    name_too_long,  // the path or one of its names is longer than the system takes
    other,
};

// What went wrong, as the system says it ("No space left on device").
const char* file_error_text(file_error error);

struct file_status {
    bool is_directory = false;
    bool read_only = false;  // the owner may not write it
};

file_error stat_path(const std::string& path, file_status& out);
// Makes one folder; the folders above it must exist.
file_error make_directory(const std::string& path);
file_error remove_file(const std::string& path);

enum class create_mode {
    exclusive,  // fails with `exists` when the name is taken
    replace,    // an existing file is emptied
};

// One open file, readable and writable, closed with the object (which
// cannot say whether that went well: close() can).
class file {
public:
    file() = default;
    ~file();
    file(file&& other) noexcept;
    file& operator=(file&& other) noexcept;
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    static file_error create(const std::string& path, create_mode mode, file& out);
    // A file with no name at all in `folder`, gone when closed: scratch room
    // no other process can open, and no link planted in the folder can
    // redirect.
    static file_error create_unnamed(const std::string& folder, file& out);

    // Writes `size` bytes, going on after partial writes; `written` says how
    // many reached the file when it stops early (a full disk).
    file_error write_all(const void* data, std::size_t size, std::size_t& written);
    // Reads up to `size` bytes from `offset`; `got` is short only at the end.
    file_error read_at(std::uint64_t offset, void* data, std::size_t size, std::size_t& got);
    bool is_open() const { return fd_ >= 0; }
    // Waits until the data written so far is on the disk itself, so that a
    // power cut after a rename cannot leave the name on an empty file.
    file_error sync();
    // Closed even when it fails: the system may report a write it could not
    // finish only now (a network share, a full quota).
    file_error close();

private:
    int fd_ = -1;
};

// How a new file waits for the disk when it takes its name. The program
// waits for the disk itself; a test disk that makes a hundred thousand
// photos may stand in, counting the waits instead of making them.
class disk_waits {
public:
    virtual ~disk_waits() = default;
    // The data written to `staged`, which is still under its staging name;
    // `path` is the name it is about to take.
    virtual file_error data(file& staged, const std::string& path) = 0;
    // The entries of `folder`, once a file has taken its name there.
    virtual file_error folder(const std::string& folder) = 0;
};
// Waits until the data and the names are on the disk itself.
disk_waits& real_disk_waits();

// A file that appears under its name whole or not at all, whenever the
// process is killed: the bytes go to a staging file beside it (a hidden name
// that carries the writer's process id, made exclusively, so never a link
// someone planted), which takes the file's name only at commit(). A new file
// never replaces one that took the name meanwhile; a replacing one takes the
// name over in one step, the old file whole until then (and a link at the
// name is replaced, never followed). Abandoned when destroyed uncommitted.
class new_file {
public:
    new_file() = default;
    ~new_file();
    new_file(new_file&& other) noexcept;
    new_file& operator=(new_file&& other) noexcept;
    new_file(const new_file&) = delete;
    new_file& operator=(const new_file&) = delete;

    // Fails with `exists` when the name is taken already.
    static file_error create(const std::string& path, new_file& out);
    // For a file that replaces whatever holds `path` at commit (a result
    // made again).
    static file_error create_replacing(const std::string& path, new_file& out);
    file_error write_all(const void* data, std::size_t size, std::size_t& written) {
        return file_.write_all(data, size, written);
    }
    // Synced and closed, still under its staging name: many files can wait
    // for their names this way without each holding a descriptor. Abandoned
    // when it fails.
    file_error seal(disk_waits& waits = real_disk_waits());
    // Sealed (when not already), named, and the name synced too, so it
    // holds at a power cut; `exists` when another writer took the name of a
    // new file first, and never named when its data could not be synced.
    // The staging file is gone afterwards, whatever happened.
    // `sync_folder_after` false leaves the folder's sync to the caller, once
    // after naming many files.
    file_error commit(disk_waits& waits = real_disk_waits(), bool sync_folder_after = true);
    // Closed and removed without ever taking its name.
    void abandon();
    bool is_open() const { return file_.is_open(); }
    // Whether it still waits for commit() (neither committed nor abandoned).
    bool is_staged() const { return !staging_.empty(); }
    const std::string& path() const { return path_; }
    // Where the bytes are until commit, for reading them back meanwhile.
    const std::string& staging_path() const { return staging_; }

private:
    static file_error stage(const std::string& path, bool replacing, new_file& out);

    file file_;
    std::string path_;
    std::string staging_;
    bool replacing_ = false;
};

// Waits until the folder's own entries (a file just named in it) are on the
// disk.
file_error sync_folder(const std::string& path);

// Whether a name is one new_file stages under.
bool is_staging_name(const std::string& name);
// Removes the staging files in `folder` whose writer has ended (killed
// while it wrote); those of writers still running stay.
void remove_abandoned_staging_files(const std::string& folder);

// A new, empty folder under the system's temporary folder.
std::string make_temp_folder(const std::string& prefix);
// Removes a folder with everything in it; missing is fine.
void remove_tree(const std::string& path);

// The host folder that is drive C: FULGRENIX_DRIVE_C, else "/".
std::string drive_c_folder();
// The user's desktop folder: FULGRENIX_DESKTOP, else the XDG desktop
// directory named in user-dirs.dirs, else ~/Desktop. Always absolute.
std::string desktop_folder();
// The same rule with its inputs given: the FULGRENIX_DESKTOP setting (may be
// empty), the home folder and the XDG configuration folder (empty for
// home/.config).
std::string desktop_folder_for(const std::string& setting, const std::string& home, const std::string& config_home);

}  // namespace host
