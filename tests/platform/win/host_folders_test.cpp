#include "platform/host/files.h"
#include "platform/win/host_folders.h"
#include "platform/win/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> DesktopValue(DWORD& type) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, win::kShellFoldersKey, 0, KEY_READ, &key) != 0) return {};
    DWORD size = 0;
    std::vector<std::uint8_t> data;
    if (RegQueryValueExA(key, "Desktop", nullptr, &type, nullptr, &size) == 0) {
        data.resize(size);
        RegQueryValueExA(key, "Desktop", nullptr, &type, data.data(), &size);
    }
    RegCloseKey(key);
    return data;
}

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
    for (const Case& c : {Case{"/", "/home/ana/Desktop", "C:\\home\\ana\\Desktop"},
                          Case{"/srv/machine/", "/srv/machine/Users/ana/Bureau", "C:\\Users\\ana\\Bureau"},
                          Case{"/srv/machine", "/srv/machine", "C:\\"}}) {
        SCOPED_TRACE(c.desktop);
        win::System sys;
        ASSERT_TRUE(win::MountHostFolders(sys, c.drive_c, c.desktop));
        DWORD type = 0;
        EXPECT_EQ(DesktopValue(type), Terminated(c.value));
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(sys.files.Resolve(c.value).host, c.desktop);  // and back again
    }
}

TEST(HostFolders, ADesktopOutsideDriveCIsLeftOut) {
    win::System sys;
    EXPECT_FALSE(win::MountHostFolders(sys, "/srv/machine", "/srv/machine-two/Desktop"));
    DWORD type = 0;
    EXPECT_TRUE(DesktopValue(type).empty());
    EXPECT_EQ(sys.files.DriveFolder('C'), "/srv/machine");
}

}  // namespace
