#include "archive/shell_folder.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/registry_calls.h"
#include "platform/win/machine.h"
#include "platform/win/registry.h"
#include "platform/win/registry_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

class ShellFolderLookup : public ::testing::Test {
protected:
    void Set(DWORD type, Bytes data) {
        registry.SetValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", type, std::move(data));
    }
    ~ShellFolderLookup() override { EXPECT_EQ(machine.Monitor().OpenRegistryKeys(), 0u) << "the key was left open"; }

    win::Machine machine;
    win::RegistryEditor registry = machine.Regedit();
};

struct ResultCase {
    const char* name;
    std::function<void(win::RegistryEditor&)> setup;
    std::string expected;
};

class ShellFolderResult : public ShellFolderLookup, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ShellFolderResult, Is) {
    GetParam().setup(registry);
    EXPECT_EQ(ReadShellFolder("Desktop"), GetParam().expected);
}

void SetDesktop(win::RegistryEditor& r, DWORD type, const std::string& data) {
    r.SetValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", type, BytesOf(data));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellFolderResult,
    ::testing::Values(
        ResultCase{"KeyMissing", [](win::RegistryEditor&) {}, "C:\\"},
        ResultCase{"KeyDenied",
                   [](win::RegistryEditor& r) {
                       SetDesktop(r, REG_SZ, std::string("D:\\Bureau\0", 10));
                       r.SetAccess(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, 0);
                   },
                   "C:\\"},
        // Only reading is asked for, so an account that may only read the
        // key still finds its desktop.
        ResultCase{"KeyReadOnly",
                   [](win::RegistryEditor& r) {
                       SetDesktop(r, REG_SZ, std::string("D:\\Bureau\0", 10));
                       r.SetAccess(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, KEY_READ);
                   },
                   "D:\\Bureau"},
        ResultCase{"ValueMissing",
                   [](win::RegistryEditor& r) {
                       r.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Personal", "C:\\Docs");
                   },
                   ""},
        ResultCase{"ValueOfZeroBytes", [](win::RegistryEditor& r) { SetDesktop(r, REG_SZ, ""); }, ""},
        ResultCase{"StringWithTerminator",
                   [](win::RegistryEditor& r) { SetDesktop(r, REG_SZ, std::string("C:\\Users\\ana\\Desktop\0", 21)); },
                   "C:\\Users\\ana\\Desktop"},
        ResultCase{"StringWithoutTerminator", [](win::RegistryEditor& r) { SetDesktop(r, REG_SZ, "C:\\Bureau"); },
                   "C:\\Bureau"},
        ResultCase{"StringWithInnerZero",
                   [](win::RegistryEditor& r) { SetDesktop(r, REG_SZ, std::string("C:\\A\0B\\C\0", 9)); }, "C:\\A"},
        ResultCase{
            "ExpandStringUnexpanded",
            [](win::RegistryEditor& r) { SetDesktop(r, REG_EXPAND_SZ, std::string("%USERPROFILE%\\Desktop\0", 22)); },
            "%USERPROFILE%\\Desktop"},
        ResultCase{"NothingTrimmed",
                   [](win::RegistryEditor& r) { SetDesktop(r, REG_SZ, std::string(" C:\\Bureau\\ \0", 13)); },
                   " C:\\Bureau\\ "}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct TypeCase {
    const char* name;
    DWORD type;
    Bytes data;
};

class ShellFolderWrongType : public ShellFolderLookup, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ShellFolderWrongType, Raises) {
    Set(GetParam().type, GetParam().data);
    try {
        ReadShellFolder("Desktop");
        FAIL() << "no error raised";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Type de données incorrect pour 'Desktop'");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellFolderWrongType,
                         ::testing::Values(TypeCase{"Dword", REG_DWORD, {0x2A, 0, 0, 0}},
                                           TypeCase{"MultiString", REG_MULTI_SZ, BytesOf(std::string("C:\\A\0\0", 6))},
                                           TypeCase{"Binary", REG_BINARY, BytesOf("C:\\A")}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ShellFolderLookup, AValueThatGrowsBetweenSizeAndReadRaises) {
    registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", "C:\\Bureau");
    int queries = 0;
    registry.AfterEachRead([&] {
        if (++queries == 1)
            registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop",
                               "C:\\Un bureau bien plus long");
    });
    try {
        ReadShellFolder("Desktop");
        FAIL() << "no error raised";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Echec à l'obtention des données pour 'Desktop'");
    }
}

TEST_F(ShellFolderLookup, EveryCallReadsTheRegistryAfresh) {
    registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", "C:\\Avant");
    EXPECT_EQ(ReadShellFolder("Desktop"), "C:\\Avant");
    registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", "C:\\Après");
    EXPECT_EQ(ReadShellFolder("Desktop"), "C:\\Après");
    registry.RemoveKey(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS);
    EXPECT_EQ(ReadShellFolder("Desktop"), "C:\\");
}

TEST_F(ShellFolderLookup, ReadsTheValueNamed) {
    registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", "C:\\Bureau");
    registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Personal", "C:\\Documents");
    EXPECT_EQ(ReadShellFolder("Personal"), "C:\\Documents");
    registry.SetValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Personal", REG_DWORD, {1, 0, 0, 0});
    try {
        ReadShellFolder("Personal");
        FAIL() << "no error raised";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Type de données incorrect pour 'Personal'");
    }
}

}  // namespace
