/*
 * Checks the emulated loader inside a fresh win::Machine, with avicap32.dll as the library under
 * test. LoadLibraryA must map every spelling of that library's path to one module handle, and
 * reject near misses with ERROR_MOD_NOT_FOUND. GetProcAddress must match export names exactly. A
 * library marked missing cannot load until it is marked present again. FreeLibrary counts
 * references, and the handle goes stale after the last one.
 */
#include "platform/win/loader_calls.h"
#include "platform/win/machine.h"
#include "platform/win/loader.h"
#include "platform/win/vfw.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Loader, CaptureLibraryIsFoundUnderEverySpellingOfItsPath) {
    win::Machine machine;
    // The full-path load gives the handle that every other spelling is compared against.
    const HMODULE module = LoadLibraryA("C:\\windows\\system32\\avicap32.dll");
    ASSERT_NE(module, nullptr);
    const std::vector<std::string> same = {"c:\\WINDOWS\\System32\\AVICAP32.DLL", "C:/windows/system32/avicap32.dll",
                                           "C:\\windows\\\\system32\\avicap32.dll", "avicap32.dll", "AVICAP32"};
    // Case, forward slashes, a doubled separator, a bare file name and a name without ".dll" must
    // all give the identical handle, not a second module.
    for (const std::string& name : same) EXPECT_EQ(LoadLibraryA(name.c_str()), module) << name;
    // Each near miss differs in folder, extension, drive or stem; the empty name fails as well.
    const std::vector<std::string> others = {"C:\\avicap32.dll", "C:\\windows\\system32\\avicap32.dl",
                                             "D:\\windows\\system32\\avicap32.dll", "avicap", ""};
    for (const std::string& name : others) {
        // The error is cleared first so the check below shows that this very call set
        // ERROR_MOD_NOT_FOUND.
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name.c_str()), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
    }
}

TEST(Loader, CaptureLibraryExportsOnlyTheCaptureWindowCall) {
    win::Machine machine;
    const HMODULE module = LoadLibraryA("C:\\windows\\system32\\avicap32.dll");
    const auto create =
        reinterpret_cast<CapCreateCaptureWindowAProc>(GetProcAddress(module, "capCreateCaptureWindowA"));
    ASSERT_NE(create, nullptr);
    // No title, style 0, 640 x 480 at the origin, no parent and id 0: the call still has to give a
    // live window.
    const HWND window = create(nullptr, 0, 0, 0, 640, 480, nullptr, 0);
    EXPECT_TRUE(IsWindow(window));
    // Export names are exact: no other case, no wide variant.
    for (const char* name : {"capCreateCaptureWindowW", "capcreatecapturewindowa", "capGetDriverDescriptionA"}) {
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << name;
    }
    // A null module handle resolves nothing, even for the one real export.
    EXPECT_EQ(GetProcAddress(nullptr, "capCreateCaptureWindowA"), nullptr);
}

TEST(Loader, MissingLibraryCannotBeLoadedUntilItIsBack) {
    win::Machine machine;
    // The missing flag is set per path and holds until it is switched back off.
    machine.SetLibraryMissing("C:\\windows\\system32\\avicap32.dll", true);
    EXPECT_EQ(LoadLibraryA("C:\\windows\\system32\\avicap32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    machine.SetLibraryMissing("C:\\windows\\system32\\avicap32.dll", false);
    EXPECT_NE(LoadLibraryA("C:\\windows\\system32\\avicap32.dll"), nullptr);
}

TEST(Loader, LibraryStaysLoadedUntilItsLastReferenceIsFreed) {
    win::Machine machine;
    const HMODULE module = LoadLibraryA("avicap32.dll");
    // The second load returns the same handle and adds a reference, so it takes two frees to
    // unload.
    ASSERT_EQ(LoadLibraryA("avicap32.dll"), module);
    EXPECT_TRUE(FreeLibrary(module));
    // One reference is still held after the first free, so exports still resolve.
    EXPECT_NE(GetProcAddress(module, "capCreateCaptureWindowA"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    // The second free drops the count to zero; the module is gone and its handle is stale from
    // here on.
    EXPECT_FALSE(machine.Monitor().IsLoaded("avicap32.dll"));
    EXPECT_EQ(GetProcAddress(module, "capCreateCaptureWindowA"), nullptr);
    // Freeing a stale handle fails and reports ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
