#include "archive/shell_folder.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/registry_calls.h"
#include "platform/win/machine.h"
#include "platform/win/session.h"
#include "platform/win/registry.h"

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
        sys.registry.SetValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", type, std::move(data));
    }
    ~ShellFolderLookup() override { EXPECT_EQ(sys.registry.OpenHandles(), 0u) << "the key was left open"; }

    win::Machine machine;

    win::Session& sys = machine.session();
};

struct ResultCase {
    const char* name;
    std::function<void(win::Registry&)> setup;
    std::string expected;
};

class ShellFolderResult : public ShellFolderLookup, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ShellFolderResult, Is) {
    GetParam().setup(sys.registry);
    EXPECT_EQ(ReadShellFolder("Desktop"), GetParam().expected);
}

void SetDesktop(win::Registry& r, DWORD type, const std::string& data) {
    r.SetValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", type, BytesOf(data));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellFolderResult,
    ::testing::Values(
        ResultCase{"KeyMissing", [](win::Registry&) {}, "C:\\"},
        ResultCase{"KeyDenied",
                   [](win::Registry& r) {
                       SetDesktop(r, REG_SZ, std::string("D:\\Bureau\0", 10));
                       r.SetAccess(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, 0);
                   },
                   "C:\\"},
        // Only reading is asked for, so an account that may only read the
        // key still finds its desktop.
        ResultCase{"KeyReadOnly",
                   [](win::Registry& r) {
                       SetDesktop(r, REG_SZ, std::string("D:\\Bureau\0", 10));
                       r.SetAccess(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, KEY_READ);
                   },
                   "D:\\Bureau"},
        ResultCase{"ValueMissing",
                   [](win::Registry& r) {
                       r.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Personal", "C:\\Docs");
                   },
                   ""},
        ResultCase{"ValueOfZeroBytes", [](win::Registry& r) { SetDesktop(r, REG_SZ, ""); }, ""},
        ResultCase{"StringWithTerminator",
                   [](win::Registry& r) { SetDesktop(r, REG_SZ, std::string("C:\\Users\\ana\\Desktop\0", 21)); },
                   "C:\\Users\\ana\\Desktop"},
        ResultCase{"StringWithoutTerminator", [](win::Registry& r) { SetDesktop(r, REG_SZ, "C:\\Bureau"); },
                   "C:\\Bureau"},
        ResultCase{"StringWithInnerZero",
                   [](win::Registry& r) { SetDesktop(r, REG_SZ, std::string("C:\\A\0B\\C\0", 9)); }, "C:\\A"},
        ResultCase{"ExpandStringUnexpanded",
                   [](win::Registry& r) { SetDesktop(r, REG_EXPAND_SZ, std::string("%USERPROFILE%\\Desktop\0", 22)); },
                   "%USERPROFILE%\\Desktop"},
        ResultCase{"NothingTrimmed",
                   [](win::Registry& r) { SetDesktop(r, REG_SZ, std::string(" C:\\Bureau\\ \0", 13)); },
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
    sys.registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", "C:\\Bureau");
    int queries = 0;
    sys.registry.after_query = [&] {
        if (++queries == 1)
            sys.registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop",
                                   "C:\\Un bureau bien plus long");
    };
    try {
        ReadShellFolder("Desktop");
        FAIL() << "no error raised";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Echec à l'obtention des données pour 'Desktop'");
    }
}

TEST_F(ShellFolderLookup, EveryCallReadsTheRegistryAfresh) {
    sys.registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", "C:\\Avant");
    EXPECT_EQ(ReadShellFolder("Desktop"), "C:\\Avant");
    sys.registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", "C:\\Après");
    EXPECT_EQ(ReadShellFolder("Desktop"), "C:\\Après");
    sys.registry.RemoveKey(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS);
    EXPECT_EQ(ReadShellFolder("Desktop"), "C:\\");
}

TEST_F(ShellFolderLookup, ReadsTheValueNamed) {
    sys.registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", "C:\\Bureau");
    sys.registry.SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Personal", "C:\\Documents");
    EXPECT_EQ(ReadShellFolder("Personal"), "C:\\Documents");
    sys.registry.SetValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Personal", REG_DWORD, {1, 0, 0, 0});
    try {
        ReadShellFolder("Personal");
        FAIL() << "no error raised";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Type de données incorrect pour 'Personal'");
    }
}

}  // namespace
