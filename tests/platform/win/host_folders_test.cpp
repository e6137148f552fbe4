/*
 * Checks how the emulated machine ties the host's folders to drive C and to the Desktop entry
 * under the current user's special-folders registry key. The entry is the host desktop's path
 * rewritten relative to drive C's host folder, and `Storage().HostPath` must turn it back. A
 * desktop outside drive C leaves the entry absent. A missing desktop folder is made, and one that
 * cannot be made is still named after a warning on stderr. `ScopedSetting` sets the environment
 * that the no-argument `MountHostFolders` reads, and puts it back when it goes out of scope.
 */
#include "platform/host/files.h"
#include "platform/win/capture_drivers.h"
#include "platform/win/clock.h"
#include "platform/win/files.h"
#include "platform/win/host_folders.h"
#include "platform/win/message_pump.h"
#include "platform/win/registry.h"
#include "platform/win/sound.h"
#include "platform/win/machine.h"
#include "platform/win/registry_calls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Queries once with no buffer to learn the size, then again to read the data. Returns empty when
// the key or the value is missing; `type` is set by the query.
std::vector<std::uint8_t> DesktopValue(DWORD& type) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, 0, KEY_READ, &key) != 0) return {};
    DWORD size = 0;
    std::vector<std::uint8_t> data;
    if (RegQueryValueExA(key, "Desktop", nullptr, &type, nullptr, &size) == 0) {
        data.resize(size);
        RegQueryValueExA(key, "Desktop", nullptr, &type, data.data(), &size);
    }
    RegCloseKey(key);
    return data;
}

// A REG_SZ value holds its terminating NUL, so the expected bytes include it.
std::vector<std::uint8_t> Terminated(const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

TEST(HostFolders, TheDesktopIsSeededAsAPathOnDriveC) {
    struct Case {
        const char* drive_c;
        const char* desktop;
        const char* value;
    };
    // A drive C at "/" maps the whole host tree, a trailing slash on drive C makes no difference,
    // and a desktop equal to drive C becomes the root "C:\".
    for (const Case& c : {Case{"/", "/home/ana/Desktop", "C:\\home\\ana\\Desktop"},
                          Case{"/srv/machine/", "/srv/machine/Users/ana/Bureau", "C:\\Users\\ana\\Bureau"},
                          Case{"/srv/machine", "/srv/machine", "C:\\"}}) {
        SCOPED_TRACE(c.desktop);
        win::Machine emulated;
        ASSERT_TRUE(emulated.MountHostFolders(c.drive_c, c.desktop));
        DWORD type = 0;
        EXPECT_EQ(DesktopValue(type), Terminated(c.value));
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(emulated.Storage().HostPath(c.value), c.desktop);  // and back again
    }
}

TEST(HostFolders, ADesktopOutsideDriveCIsLeftOut) {
    win::Machine emulated;
    // "/srv/machine-two" starts with the same characters as drive C but lies outside it; matching
    // on the string alone would wrongly accept it.
    EXPECT_FALSE(emulated.MountHostFolders("/srv/machine", "/srv/machine-two/Desktop"));
    DWORD type = 0;
    EXPECT_TRUE(DesktopValue(type).empty());
    // Drive C itself is still mounted.
    EXPECT_EQ(emulated.Storage().DriveFolder('C'), "/srv/machine");
}

class ScopedSetting {
public:
    ScopedSetting(const char* name, const std::string& value) : name_(name) {
        // Keeps any previous value; the destructor puts it back, or unsets the name if there was
        // none.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedSetting() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A fresh account has no desktop folder yet, and FULGRENIX_DESKTOP may name
// a new one: the machine makes it at start, as a Windows profile always has
// one, so that the first photo does not fail on a missing path.
TEST(HostFolders, AMissingDesktopFolderIsMadeAtStart) {
    namespace fs = std::filesystem;
    const fs::path machine = host::make_temp_folder("fulgrenix-folders-");
    const fs::path desktop = machine / "home" / "ana" / "Bureau";
    ScopedSetting drive_c("FULGRENIX_DRIVE_C", machine.string());
    ScopedSetting named("FULGRENIX_DESKTOP", desktop.string());
    win::Machine emulated;
    // Without arguments, the folders come from the two environment settings set above.
    emulated.MountHostFolders();
    EXPECT_TRUE(fs::is_directory(desktop));
    DWORD type = 0;
    EXPECT_EQ(DesktopValue(type), Terminated("C:\\home\\ana\\Bureau"));
    host::remove_tree(machine.string());
}

TEST(HostFolders, ADesktopFolderThatCannotBeMadeIsStillNamed) {
    namespace fs = std::filesystem;
    const fs::path machine = host::make_temp_folder("fulgrenix-folders-");
    // A plain file at "home" keeps the desktop folder from being made under it.
    std::ofstream(machine / "home") << "a file where a folder should be";
    ScopedSetting drive_c("FULGRENIX_DRIVE_C", machine.string());
    ScopedSetting named("FULGRENIX_DESKTOP", (machine / "home" / "Desktop").string());
    win::Machine emulated;
    testing::internal::CaptureStderr();
    emulated.MountHostFolders();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot make the desktop folder"), std::string::npos) << said;
    DWORD type = 0;
    EXPECT_EQ(DesktopValue(type), Terminated("C:\\home\\Desktop"));
    // The blocking file is left as it was.
    EXPECT_TRUE(fs::is_regular_file(machine / "home"));
    host::remove_tree(machine.string());
}

}  // namespace
