/*
 * Checks the registry calls against keys and values seeded through the machine's registry editor.
 * The fixture stores "C:\Bureau" as Desktop under a test key in HKEY_CURRENT_USER, and OpenOrNull
 * opens that key with the rights asked. The tests cover the size-then-data query protocol, value
 * types and raw bytes, and access checks at open and at query. They also cover path rules, removal
 * that stales live handles, closing twice, and the hook run after each read. The monitor's count
 * of open keys shows that every opened handle is closed again.
 */
#include "platform/win/registry_calls.h"
#include "platform/win/machine.h"
#include "platform/win/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* kKey = "Software\\Fulgrenix Test\\Folders";

class RegistryCalls : public ::testing::Test {
protected:
    // "C:\Bureau" is nine characters; stored with its terminator, it takes 10 bytes.
    RegistryCalls() { registry.SetString(HKEY_CURRENT_USER, kKey, "Desktop", "C:\\Bureau"); }

    // The key stays null when the open fails; the result code is written only if asked for.
    HKEY OpenOrNull(REGSAM access, LONG* result = nullptr) {
        HKEY key = nullptr;
        const LONG r = RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, access, &key);
        if (result != nullptr) *result = r;
        return key;
    }

    win::Machine machine;
    // Declared after machine, so the editor is taken from a live machine.
    win::RegistryEditor registry = machine.Regedit();
};

TEST_F(RegistryCalls, SizeQueryWithoutBufferThenDataOfThatSize) {
    HKEY key = OpenOrNull(KEY_READ);
    ASSERT_NE(key, nullptr);
    DWORD type = 0, size = 0;
    // A null data buffer asks only for the type and the needed size.
    ASSERT_EQ(RegQueryValueExA(key, "Desktop", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 10u);  // with the stored terminator

    std::vector<BYTE> small(4);
    DWORD small_size = 4;
    // A 4-byte buffer is too small for 10 bytes: the call fails with ERROR_MORE_DATA and writes
    // back the size needed.
    EXPECT_EQ(RegQueryValueExA(key, "Desktop", nullptr, &type, small.data(), &small_size),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(small_size, 10u);

    std::vector<BYTE> data(size);
    ASSERT_EQ(RegQueryValueExA(key, "desktop", nullptr, &type, data.data(), &size), 0);  // names ignore case
    // The data is compared together with its terminating zero byte.
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string("C:\\Bureau", 10));
    EXPECT_EQ(RegCloseKey(key), 0);
    EXPECT_EQ(machine.Monitor().OpenRegistryKeys(), 0u);
}

TEST_F(RegistryCalls, ValuesKeepTheirTypeAndBytesAsSet) {
    const std::vector<std::uint8_t> dword{1, 0, 0, 0};
    registry.SetValue(HKEY_CURRENT_USER, kKey, "Count", REG_DWORD, dword);
    // An empty REG_SZ is stored with no bytes at all, so its size is 0 and no terminator is added.
    registry.SetValue(HKEY_CURRENT_USER, kKey, "Empty", REG_SZ, {});
    HKEY key = OpenOrNull(KEY_READ);
    // The size goes in as the buffer's 8 bytes and comes back as the 4 bytes stored.
    DWORD type = 0, size = 8;
    BYTE data[8] = {};
    ASSERT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, data, &size), 0);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), dword);
    ASSERT_EQ(RegQueryValueExA(key, "Empty", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(size, 0u);
    // A value name that the key does not hold gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(key);
}

// granted is the set of rights stored on the key, asked is the set passed to the open, and
// expected is the open's result.
struct AccessCase {
    const char* name;
    REGSAM granted;
    REGSAM asked;
    DWORD expected;
};

class RegistryAccess : public RegistryCalls, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(RegistryAccess, OpenChecksTheRightsAskedAgainstTheKeys) {
    registry.SetAccess(HKEY_CURRENT_USER, kKey, GetParam().granted);
    LONG result = -1;
    HKEY key = OpenOrNull(GetParam().asked, &result);
    EXPECT_EQ(result, static_cast<LONG>(GetParam().expected));
    // A handle comes back only when the open succeeds.
    EXPECT_EQ(key != nullptr, GetParam().expected == ERROR_SUCCESS);
    if (key != nullptr) RegCloseKey(key);
}

// KEY_WOW64_64KEY added to a read request still opens a read-only key, so that flag is not checked
// against the key's rights. Each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryAccess,
    ::testing::Values(AccessCase{"FullKeyFullAsk", KEY_ALL_ACCESS, KEY_ALL_ACCESS, ERROR_SUCCESS},
                      AccessCase{"ReadOnlyKeyReadAsk", KEY_READ, KEY_READ, ERROR_SUCCESS},
                      AccessCase{"ReadOnlyKeyFullAsk", KEY_READ, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
                      AccessCase{"ReadOnlyKeyWriteAsk", KEY_READ, KEY_SET_VALUE, ERROR_ACCESS_DENIED},
                      AccessCase{"DeniedKeyReadAsk", 0, KEY_READ, ERROR_ACCESS_DENIED},
                      AccessCase{"ReadOnlyKeyWow64ReadAsk", KEY_READ, KEY_READ | KEY_WOW64_64KEY, ERROR_SUCCESS}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The open asked only for KEY_SET_VALUE, so reading through the handle is denied even though the
// key would allow it.
TEST_F(RegistryCalls, AQueryNeedsQueryRightsOnTheHandle) {
    HKEY key = OpenOrNull(KEY_SET_VALUE);
    ASSERT_NE(key, nullptr);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Desktop", nullptr, nullptr, nullptr, &size),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
    RegCloseKey(key);
}

TEST_F(RegistryCalls, KeyPathsAreRelativeToTheRootAndIgnoreCase) {
    LONG result = -1;
    HKEY key = nullptr;
    // Path components ignore case, just as value names do.
    result = RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\fulgrenix test\\FOLDERS", 0, KEY_READ, &key);
    EXPECT_EQ(result, 0);
    RegCloseKey(key);
    // A leading backslash makes the path invalid rather than merely not found.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software\\Fulgrenix Test\\Folders", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_BAD_PATHNAME));
    // The key exists only under HKEY_CURRENT_USER.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // Keys above a value's key exist as well, and open relative to a handle.
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &software), 0);
    EXPECT_EQ(RegOpenKeyExA(software, "Fulgrenix Test\\Folders", 0, KEY_READ, &key), 0);
    RegCloseKey(key);
    RegCloseKey(software);
    EXPECT_EQ(machine.Monitor().OpenRegistryKeys(), 0u);
}

// Removing the parent key also removes the test key below it. The handle opened before stays
// closable, but queries through it give ERROR_KEY_DELETED.
TEST_F(RegistryCalls, RemovingAKeyTakesItsSubkeysAndStalesOpenHandles) {
    HKEY key = OpenOrNull(KEY_READ);
    registry.RemoveKey(HKEY_CURRENT_USER, "Software\\Fulgrenix Test");
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Desktop", nullptr, nullptr, nullptr, &size), static_cast<LONG>(ERROR_KEY_DELETED));
    EXPECT_EQ(RegCloseKey(key), 0);
    LONG result = -1;
    EXPECT_EQ(OpenOrNull(KEY_READ, &result), nullptr);
    EXPECT_EQ(result, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // A key made again under the same name is a new key.
    registry.SetString(HKEY_CURRENT_USER, kKey, "Desktop", "D:\\");
    key = OpenOrNull(KEY_READ);
    EXPECT_EQ(RegQueryValueExA(key, "Desktop", nullptr, nullptr, nullptr, &size), 0);
    // "D:\" is three characters plus the terminator, so 4 bytes, read from the new key.
    EXPECT_EQ(size, 4u);
    RegCloseKey(key);
}

TEST_F(RegistryCalls, ClosingAnUnknownOrClosedHandleFails) {
    HKEY key = OpenOrNull(KEY_READ);
    EXPECT_EQ(RegCloseKey(key), 0);
    // Closing a second time fails, and the closed handle cannot be queried either.
    EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_INVALID_HANDLE));
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Desktop", nullptr, nullptr, nullptr, &size),
              static_cast<LONG>(ERROR_INVALID_HANDLE));
}

// The hook runs after each query. After the first it replaces the value with a 22-character
// string, 23 bytes with its terminator. The second query, sized for the old 10 bytes, then fails
// with ERROR_MORE_DATA and reports 23, and the count shows that the hook ran twice.
TEST_F(RegistryCalls, TheHookRunsAfterEachQuerySoAValueCanChangeBetweenTwo) {
    HKEY key = OpenOrNull(KEY_READ);
    int queries = 0;
    registry.AfterEachRead([&] {
        if (++queries == 1) registry.SetString(HKEY_CURRENT_USER, kKey, "Desktop", "C:\\Un bureau plus long");
    });
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Desktop", nullptr, nullptr, nullptr, &size), 0);
    EXPECT_EQ(size, 10u);  // as it was when asked
    std::vector<BYTE> data(size);
    EXPECT_EQ(RegQueryValueExA(key, "Desktop", nullptr, nullptr, data.data(), &size),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 23u);
    EXPECT_EQ(queries, 2);
    RegCloseKey(key);
}

}  // namespace
