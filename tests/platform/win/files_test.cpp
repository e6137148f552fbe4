/*
 * Tests the emulated file calls against a real temporary host folder mapped as drive C. It covers
 * resolving paths into a full Windows form and a host path, attributes, creating folders and files
 * with Windows error codes, sharing, writes limited by free space, and system message texts. Each
 * test gets its own folder, which the destructor removes. The fixture maps that folder on the
 * machine's disk, which the Windows calls use, and on a separate FileSystem whose Resolve shows
 * how paths map. Host files are read and written directly with standard streams to set up or check
 * state behind the calls' back. A new file is written under a staging name and takes its real name
 * only on a successful close.
 */
#include "platform/host/files.h"
#include "platform/win/errors.h"
#include "platform/win/files_calls.h"
#include "platform/win/machine.h"
#include "platform/win/last_error.h"
#include "platform/win/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A session whose drive C is a fresh temporary folder.
class FileCalls : public ::testing::Test {
protected:
    // Users/test exists from the start, so paths under it reach an existing folder; the rest of
    // the drive is empty.
    FileCalls() : root(host::make_temp_folder("fulgrenix-files-")) {
        disk.MapDrive('C', root);
        paths.MapDrive('C', root);
        std::filesystem::create_directories(root + "/Users/test");
    }
    // Removing the whole tree also clears any staging and created files, so tests leave nothing
    // for one another.
    ~FileCalls() override { host::remove_tree(root); }

    // Reads the whole file in binary mode. A missing file gives an empty string, because the
    // stream fails and the iterators meet at once.
    static std::string Read(const std::string& host_path) {
        std::ifstream in(host_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::string& host_path, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next call reads it.
        std::ofstream(host_path, std::ios::binary) << text;
    }
    // Asks for read and write access, with a share mode of 0 by default, so the file is opened
    // exclusively unless a share mode is given.
    HANDLE Create(const char* path, DWORD disposition, DWORD share = 0) {
        return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }

    win::Machine machine;
    win::Disk disk = machine.Storage();
    // The same drive in a file system of its own, to read how it resolves
    // paths.
    win::LastError paths_error;
    win::FileSystem paths{paths_error};
    std::string root;
};

struct PathCase {
    const char* name;
    const char* path;
    const char* full;
    const char* host_tail;  // after the drive's folder
};

class PathResolution : public FileCalls, public ::testing::WithParamInterface<PathCase> {};

// Resolve and GetFullPathNameA must give the same full form. The call's return value is the length
// without the terminating zero.
TEST_P(PathResolution, GivesTheFullFormAndTheHostPath) {
    const win::ResolvedPath resolved = paths.Resolve(GetParam().path);
    EXPECT_EQ(resolved.error, ERROR_SUCCESS);
    EXPECT_EQ(resolved.full, GetParam().full);
    EXPECT_EQ(resolved.host, root + GetParam().host_tail);

    char buffer[260];
    char* file_part = nullptr;
    EXPECT_EQ(GetFullPathNameA(GetParam().path, sizeof buffer, buffer, &file_part),
              std::string(GetParam().full).size());
    EXPECT_STREQ(buffer, GetParam().full);
}

// Climbing past the root stops there. A trailing separator stays in the full form but not in the
// host path, and the drive root maps to the folder itself. Relative and rooted forms resolve
// against C:\, which acts as the current directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathResolution,
    ::testing::Values(PathCase{"Plain", "C:\\Users\\test", "C:\\Users\\test", "/Users/test"},
                      PathCase{"LowerDriveAndSlashes", "c:/Users/test", "C:\\Users\\test", "/Users/test"},
                      PathCase{"DoubledAfterTheDrive", "C:\\\\Fulgrenix", "C:\\Fulgrenix", "/Fulgrenix"},
                      PathCase{"RunsOfSeparators", "C:\\Users\\\\\\test\\\\photo.jpeg", "C:\\Users\\test\\photo.jpeg",
                               "/Users/test/photo.jpeg"},
                      PathCase{"RootOfTheCurrentDrive", "\\Fulgrenix", "C:\\Fulgrenix", "/Fulgrenix"},
                      PathCase{"Relative", "Fulgrenix\\a", "C:\\Fulgrenix\\a", "/Fulgrenix/a"},
                      PathCase{"DotsResolved", "C:\\a\\.\\b\\..\\c", "C:\\a\\c", "/a/c"},
                      PathCase{"UpStopsAtTheRoot", "C:\\..\\..\\x", "C:\\x", "/x"},
                      PathCase{"TrailingSeparatorKept", "C:\\a\\", "C:\\a\\", "/a"},
                      PathCase{"DriveRoot", "C:\\", "C:\\", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The ? and | characters make a name invalid, and a server-and-share path gives ERROR_BAD_NETPATH.
// An unmapped D: still resolves to a full form, but creating a file there fails with
// ERROR_PATH_NOT_FOUND.
TEST_F(FileCalls, PathsThatNameNothingFailWithWindowsCodes) {
    EXPECT_EQ(paths.Resolve("C:\\a?b").error, ERROR_INVALID_NAME);
    EXPECT_EQ(paths.Resolve("\\\\server\\share\\x").error, ERROR_BAD_NETPATH);
    // A drive that is not mapped has a full form but no files.
    EXPECT_EQ(paths.Resolve("D:\\x").full, "D:\\x");
    EXPECT_EQ(Create("D:\\x", CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Create("C:\\a|b", CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST_F(FileCalls, FullPathNameSaysTheSizeNeededAndWhereTheNameStarts) {
    char small[4];
    // The path becomes "C:\Users\test\x.jpeg", 20 characters long. A buffer too small gets 21,
    // counting the zero, while a call that succeeds returns 20, without the zero.
    EXPECT_EQ(GetFullPathNameA("\\Users\\test\\x.jpeg", sizeof small, small, nullptr), 21u);  // with the zero
    char buffer[64];
    char* file_part = nullptr;
    ASSERT_EQ(GetFullPathNameA("\\Users\\test\\x.jpeg", sizeof buffer, buffer, &file_part), 20u);
    EXPECT_STREQ(file_part, "x.jpeg");
    // A path ending in a separator has no file name, so file_part comes back null.
    GetFullPathNameA("C:\\Users\\", sizeof buffer, buffer, &file_part);
    EXPECT_EQ(file_part, nullptr);
}

TEST_F(FileCalls, AttributesTellFoldersFromFilesAndWhatIsMissing) {
    Put(root + "/Users/test/photo.jpeg", "x");
    EXPECT_EQ(GetFileAttributesA("C:\\Users\\test"), FILE_ATTRIBUTE_DIRECTORY);
    const DWORD file = GetFileAttributesA("C:\\Users\\test\\photo.jpeg");
    EXPECT_NE(file, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(file & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // A missing last component gives ERROR_FILE_NOT_FOUND. A missing folder earlier in the path,
    // or a file used as a folder, gives ERROR_PATH_NOT_FOUND.
    struct Missing {
        const char* path;
        DWORD error;
    };
    for (const Missing& m : {Missing{"C:\\Users\\test\\none.jpeg", ERROR_FILE_NOT_FOUND},
                             Missing{"C:\\Users\\nobody\\none.jpeg", ERROR_PATH_NOT_FOUND},
                             Missing{"C:\\Users\\test\\photo.jpeg\\inside", ERROR_PATH_NOT_FOUND}}) {
        SCOPED_TRACE(m.path);
        EXPECT_EQ(GetFileAttributesA(m.path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), m.error);
    }
}

// Only the last level is made. An existing folder or file of the same name gives
// ERROR_ALREADY_EXISTS, and a missing parent gives ERROR_PATH_NOT_FOUND. A read-only parent gives
// ERROR_ACCESS_DENIED, and nothing appears on the host.
TEST_F(FileCalls, CreateDirectoryMakesOneLevel) {
    EXPECT_TRUE(CreateDirectoryA("C:\\Users\\test\\Fulgrenix", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(root + "/Users/test/Fulgrenix"));
    EXPECT_FALSE(CreateDirectoryA("C:\\Users\\test\\Fulgrenix", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    Put(root + "/Users/test/file", "x");
    EXPECT_FALSE(CreateDirectoryA("C:\\Users\\test\\file", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA("C:\\Users\\nobody\\Fulgrenix", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    disk.SetFolderReadOnly("C:\\Users\\test", true);
    EXPECT_FALSE(CreateDirectoryA("C:\\Users\\test\\Other", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(std::filesystem::exists(root + "/Users/test/Other"));
}

TEST_F(FileCalls, CreateNewNeverTouchesAnExistingFile) {
    Put(root + "/Users/test/old.jpeg", "earlier photo");
    EXPECT_EQ(Create("C:\\Users\\test\\old.jpeg", CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Read(root + "/Users/test/old.jpeg"), "earlier photo");

    HANDLE h = Create("C:\\Users\\test\\new.jpeg", CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // A success sets the last error to ERROR_SUCCESS, and after the close no handle stays open.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(machine.Monitor().OpenFiles(), 0u);
}

TEST_F(FileCalls, CreateAlwaysEmptiesAnExistingFileAndSaysSo) {
    Put(root + "/Users/test/old.jpeg", "earlier photo");
    // CREATE_ALWAYS on an existing file succeeds and empties it, and it reports
    // ERROR_ALREADY_EXISTS as the last error.
    HANDLE h = Create("C:\\Users\\test\\old.jpeg", CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read(root + "/Users/test/old.jpeg"), "");
    CloseHandle(h);
    // This disposition is refused as a parameter error although the file does not exist, so the
    // refusal comes before any lookup.
    EXPECT_EQ(CreateFileA("C:\\Users\\test\\x", GENERIC_WRITE, 0, nullptr, 3 /* OPEN_EXISTING */, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FileCalls, FilesOpenWithoutSharingCannotBeOpenedAgainOrRemoved) {
    // The first handle has a share mode of 0. A second open fails even when it offers full
    // sharing, and so does a delete, both with ERROR_SHARING_VIOLATION. After the close the delete
    // works, and a second delete gives ERROR_FILE_NOT_FOUND.
    HANDLE h = Create("C:\\Users\\test\\a.jpeg", CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Create("C:\\Users\\test\\a.jpeg", CREATE_ALWAYS, FILE_SHARE_READ | FILE_SHARE_WRITE),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(DeleteFileA("C:\\Users\\test\\a.jpeg"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(h);
    EXPECT_TRUE(DeleteFileA("C:\\Users\\test\\a.jpeg"));
    EXPECT_FALSE(std::filesystem::exists(root + "/Users/test/a.jpeg"));
    EXPECT_FALSE(DeleteFileA("C:\\Users\\test\\a.jpeg"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    Put(root + "/Users/test/b.jpeg", "theirs");
    // While another program holds the file, CREATE_ALWAYS fails without emptying "theirs". Once
    // that program releases it, the file opens.
    machine.AnotherProgram().HoldFileOpen("C:\\Users\\test\\b.jpeg", true);
    EXPECT_EQ(Create("C:\\Users\\test\\b.jpeg", CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Read(root + "/Users/test/b.jpeg"), "theirs");
    machine.AnotherProgram().HoldFileOpen("C:\\Users\\test\\b.jpeg", false);
    HANDLE again = Create("C:\\Users\\test\\b.jpeg", CREATE_ALWAYS);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

// A file standing in for a folder gives ERROR_PATH_NOT_FOUND, and CREATE_NEW on a folder gives
// ERROR_FILE_EXISTS. A read-only folder gives ERROR_ACCESS_DENIED, and so does CREATE_ALWAYS on a
// folder. In the read-only folder an existing file still reports ERROR_FILE_EXISTS, so existence
// is checked before the folder's permission.
TEST_F(FileCalls, CreatingFailsWhereNoFileCanBe) {
    Put(root + "/Users/test/Fulgrenix", "a file, not a folder");
    struct Case {
        const char* path;
        DWORD error;
    };
    std::filesystem::create_directories(root + "/Users/test/locked");
    disk.SetFolderReadOnly("C:\\Users\\test\\locked", true);
    for (const Case& c :
         {Case{"C:\\Users\\test\\Fulgrenix\\00000001.jpeg", ERROR_PATH_NOT_FOUND},
          Case{"C:\\Users\\nobody\\00000001.jpeg", ERROR_PATH_NOT_FOUND}, Case{"C:\\Users\\test", ERROR_FILE_EXISTS},
          Case{"C:\\Users\\test\\locked\\00000001.jpeg", ERROR_ACCESS_DENIED}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Create(c.path, CREATE_NEW), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(Create("C:\\Users\\test", CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    Put(root + "/Users/test/locked/old.jpeg", "x");
    EXPECT_EQ(Create("C:\\Users\\test\\locked\\old.jpeg", CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST_F(FileCalls, WriteReportsTheBytesItStored) {
    HANDLE h = Create("C:\\Users\\test\\a.jpeg", CREATE_NEW);
    // Preset to 99 so the test proves that WriteFile sets the count.
    DWORD written = 99;
    ASSERT_TRUE(WriteFile(h, "abcdef", 6, &written, nullptr));
    EXPECT_EQ(written, 6u);
    CloseHandle(h);
    EXPECT_EQ(Read(root + "/Users/test/a.jpeg"), "abcdef");
    // After CloseHandle the handle is stale. A write fails with ERROR_INVALID_HANDLE and sets the
    // count to 0, and a second close fails the same way.
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // Opened with GENERIC_READ only, so a write is refused with ERROR_ACCESS_DENIED.
    HANDLE read_only = CreateFileA("C:\\Users\\test\\r", GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_FALSE(WriteFile(read_only, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(read_only);
}

TEST_F(FileCalls, AFullDiskStoresWhatFitsAndFails) {
    // With 4 bytes free, a 6-byte write stores 4, reports 4 and fails with ERROR_DISK_FULL. The
    // next write stores nothing, and the file ends up as "abcd".
    disk.SetFreeSpace(4);
    HANDLE h = Create("C:\\Users\\test\\a.jpeg", CREATE_NEW);
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(h, "abcdef", 6, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 4u);
    EXPECT_FALSE(WriteFile(h, "gh", 2, &written, nullptr));
    EXPECT_EQ(written, 0u);
    CloseHandle(h);
    EXPECT_EQ(Read(root + "/Users/test/a.jpeg"), "abcd");
}

TEST_F(FileCalls, ANameTooLongForTheHostIsSaidToBeTooLong) {
    // One path has a single 305-character component, and the other grows by short components to
    // over 4200 characters. Each limit is therefore met on its own, and both the create and the
    // attribute calls fail with ERROR_FILENAME_EXCED_RANGE.
    const std::string long_name = "C:\\Users\\test\\" + std::string(300, 'n') + ".jpeg";
    std::string long_path = "C:\\Users\\test";
    while (long_path.size() < 4200) long_path += "\\abcdefghi";
    long_path += "\\00000001.jpeg";
    for (const std::string& path : {long_name, long_path}) {
        SCOPED_TRACE(path.size());
        EXPECT_EQ(Create(path.c_str(), CREATE_NEW), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    }
}

// ---- New files appear whole or not at all

std::vector<std::string> Listing(const std::string& folder) {
    // The order of a directory iterator is unspecified, so the names are sorted. Names starting
    // with a dot are listed too, which is how staging files show up.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileCalls, ANewFileTakesItsNameOnlyWholeWhenClosed) {
    const std::string folder = root + "/Users/test";
    HANDLE h = Create("C:\\Users\\test\\a.jpeg", CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "abc", 3, &written, nullptr));
    // Killed now, the process would leave no file under the name: the bytes
    // wait in a staging file no photo can be named.
    EXPECT_FALSE(std::filesystem::exists(folder + "/a.jpeg"));
    const std::vector<std::string> staged = Listing(folder);
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_TRUE(host::is_staging_name(staged[0])) << staged[0];
    EXPECT_EQ(Read(folder + "/" + staged[0]), "abc");
    // To the program the name is taken from the start, as on Windows.
    EXPECT_EQ(GetFileAttributesA("C:\\Users\\test\\a.jpeg"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(Create("C:\\Users\\test\\a.jpeg", CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"a.jpeg"});
    EXPECT_EQ(Read(folder + "/a.jpeg"), "abc");
}

TEST_F(FileCalls, ANameAnotherProgramTookMeanwhileIsNotReplaced) {
    const std::string folder = root + "/Users/test";
    HANDLE h = Create("C:\\Users\\test\\a.jpeg", CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "mine", 4, &written, nullptr));
    // The file is written straight on the host while the handle still stages its own bytes. The
    // close then fails with ERROR_FILE_EXISTS, keeps "theirs", removes the staging file and still
    // releases the handle.
    Put(folder + "/a.jpeg", "theirs");  // a second program on the same folder
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"a.jpeg"});
    EXPECT_EQ(Read(folder + "/a.jpeg"), "theirs");
    EXPECT_EQ(machine.Monitor().OpenFiles(), 0u);
}

TEST_F(FileCalls, ANewFileMarkedForDeletionNeverTakesItsName) {
    const std::string folder = root + "/Users/test";
    FILE_DISPOSITION_INFO remove{TRUE};
    HANDLE plain = Create("C:\\Users\\test\\a.jpeg", CREATE_NEW);
    // The handle was opened without DELETE access, so the mark is refused, and closing still gives
    // a.jpeg its name.
    EXPECT_FALSE(SetFileInformationByHandle(plain, FileDispositionInfo, &remove, sizeof remove));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "deleting needs DELETE access";
    EXPECT_TRUE(CloseHandle(plain));

    // With DELETE access, marking after the write makes the close drop the staged bytes. b.jpeg
    // never appears, and since only a.jpeg is listed, its staging file is gone too.
    HANDLE h = CreateFileA("C:\\Users\\test\\b.jpeg", GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "half", 4, &written, nullptr));
    ASSERT_TRUE(SetFileInformationByHandle(h, FileDispositionInfo, &remove, sizeof remove));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"a.jpeg"});
}

TEST_F(FileCalls, StagingFilesOfWritersThatEndedAreRemovedAtTheNextNewFile) {
    const std::string folder = root + "/Users/test";
    // The child exits at once and is reaped, so its pid names a process that is no longer running.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    // The staging name carrying the ended child's pid is removed. The one with the parent's pid,
    // which is still running, is kept, and so is one with no pid at all. The next CREATE_NEW is
    // what clears the leftover.
    const std::string left = ".fulgrenix-" + std::to_string(ended) + "-7.part";
    const std::string running = ".fulgrenix-" + std::to_string(getppid()) + "-1.part";
    for (const std::string& name : {left, running, std::string(".fulgrenix-notes.part"), std::string("00000001.jpeg")})
        Put(folder + "/" + name, "x");
    HANDLE h = Create("C:\\Users\\test\\00000002.jpeg", CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    std::vector<std::string> kept{".fulgrenix-notes.part", running, "00000001.jpeg", "00000002.jpeg"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Listing(folder), kept);
}

struct TextCase {
    DWORD code;
    const char* text;
};

// Each code gives its French text followed by a carriage return and a line feed, and the count
// returned excludes the zero.
TEST(SystemTexts, AreTheFrenchSystemsWithItsLineEnd) {
    win::Machine machine;
    for (const TextCase& c : {TextCase{3, "Le chemin d'accès spécifié est introuvable."}, TextCase{5, "Accès refusé."},
                              TextCase{32,
                                       "Le processus ne peut pas accéder au fichier car ce fichier est utilisé "
                                       "par un autre processus."},
                              TextCase{80, "Le fichier existe."}, TextCase{112, "Espace insuffisant sur le disque."},
                              TextCase{206, "Le nom de fichier ou l'extension est trop long."}}) {
        char buffer[256];
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code, 0,
                                       buffer, sizeof buffer, nullptr);
        EXPECT_EQ(std::string(buffer, n), std::string(c.text) + "\r\n");
    }
    char buffer[8];
    // A buffer too small for code 5 makes the call return 0 with ERROR_INSUFFICIENT_BUFFER, rather
    // than a shortened text.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, buffer, 8, nullptr), 0u);  // needs 16
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char big[256];
    // A code with no text gives ERROR_MR_MID_NOT_FOUND.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, big, sizeof big, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

TEST(Drives, AFreshSessionHasNone) {
    win::Machine machine;
    EXPECT_EQ(GetFileAttributesA("C:\\"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
