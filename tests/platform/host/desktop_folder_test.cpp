/*
 * Tests desktop_folder_for, which takes a setting, a home folder and a configuration folder: a
 * non-empty setting wins, else XDG_DESKTOP_DIR from user-dirs.dirs with $HOME expanded, else
 * Desktop in the home folder. Each test gets a fresh temporary home with an empty .config.
 */
#include "platform/host/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class DesktopFolder : public ::testing::Test {
protected:
    DesktopFolder() : home(host::make_temp_folder("fulgrenix-home-")) {
        std::filesystem::create_directories(home + "/.config");
    }
    ~DesktopFolder() override { host::remove_tree(home); }
    void UserDirs(const std::string& text, const std::string& config = "") {
        // An empty config writes into home/.config; otherwise the file goes into the folder given.
        std::ofstream(config.empty() ? home + "/.config/user-dirs.dirs" : config + "/user-dirs.dirs") << text;
    }
    std::string home;
};

TEST_F(DesktopFolder, FallsBackToDesktopInTheHomeFolder) {
    EXPECT_EQ(host::desktop_folder_for("", home, ""), home + "/Desktop");
}

TEST_F(DesktopFolder, FollowsTheXdgDesktopDirectory) {
    UserDirs(
        "# written by xdg-user-dirs-update\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
        "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    EXPECT_EQ(host::desktop_folder_for("", home, ""), home + "/Bureau");
    UserDirs("XDG_DESKTOP_DIR=\"/data/ana/desk/\"\n");
    // An absolute entry is taken as written, less its trailing slash.
    EXPECT_EQ(host::desktop_folder_for("", home, ""), "/data/ana/desk");
    // A relative entry is not valid in that file.
    UserDirs("XDG_DESKTOP_DIR=\"desk\"\n");
    EXPECT_EQ(host::desktop_folder_for("", home, ""), home + "/Desktop");
}

TEST_F(DesktopFolder, ReadsTheConfigurationFolderGiven) {
    const std::string config = home + "/elsewhere";
    std::filesystem::create_directories(config);
    UserDirs("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", config);
    EXPECT_EQ(host::desktop_folder_for("", home, config), home + "/Schreibtisch");
}

TEST_F(DesktopFolder, TheSettingWinsOverEverything) {
    UserDirs("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    // The setting is used even over a user-dirs entry, with its trailing slash dropped.
    EXPECT_EQ(host::desktop_folder_for("/srv/photos/", home, ""), "/srv/photos");
}

}  // namespace
