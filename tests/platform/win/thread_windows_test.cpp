/*
 * Tests of the emulated window layer's thread-window enumeration, screen metrics and handle
 * lifetime, each on its own win::Machine session. Windows of the registered class "Plain" are made
 * by Make and walked with Collect, which appends each handle to the Collected list passed as the
 * LPARAM and ends the walk once stop_after handles are in.
 */
#include "platform/win/machine.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

HWND Make(DWORD style, HWND parent) {
    return CreateWindowExA(0, "Plain", "", style, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
}

struct Collected {
    std::vector<HWND> windows;
    // The default of 100 is more than any test here creates, so a default Collected gathers every
    // window.
    std::size_t stop_after = 100;
};

BOOL Collect(HWND hwnd, LPARAM list) {
    auto* collected = reinterpret_cast<Collected*>(list);
    collected->windows.push_back(hwnd);
    // Returning FALSE once the count reaches stop_after tells EnumThreadWindows to stop: with
    // stop_after 2 the third window is never visited.
    return collected->windows.size() < collected->stop_after ? TRUE : FALSE;
}

TEST(ThreadWindows, EnumThreadWindowsGivesTheTopLevelWindowsInOrderUntilToldToStop) {
    win::Machine machine;
    WNDCLASSA wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "Plain";
    ASSERT_TRUE(RegisterClassA(&wc));
    const HWND first = Make(WS_POPUP, nullptr);
    // A child of first, made only to check that the enumeration leaves it out.
    Make(WS_CHILD, first);
    // A popup with a parent is an owned top-level window, so it is listed, between first and last
    // in creation order.
    const HWND owned = Make(WS_POPUP, first);
    const HWND last = Make(WS_POPUP, nullptr);

    Collected all;
    EXPECT_TRUE(EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&all)));
    EXPECT_EQ(all.windows, (std::vector<HWND>{first, owned, last})) << "children are not top-level windows";

    Collected two;
    two.stop_after = 2;
    EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&two));
    EXPECT_EQ(two.windows, (std::vector<HWND>{first, owned}));

    Collected none;
    // A thread id other than the current one has no windows, so the call returns FALSE and Collect
    // never runs.
    EXPECT_FALSE(EnumThreadWindows(GetCurrentThreadId() + 1, Collect, reinterpret_cast<LPARAM>(&none)));
    EXPECT_TRUE(none.windows.empty()) << "no other thread has windows";
}

TEST(SystemMetrics, TheScreenSizeAndDensityAreTheSessions) {
    win::SystemOptions options;
    options.screen_width = 1280;
    options.screen_height = 720;
    options.dpi = 144;
    win::Machine machine(options);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 720);
    EXPECT_EQ(GetDpiForSystem(), 144u);
}

TEST(WindowHandles, NoHandleIsAWindowOnceTheSessionHasEnded) {
    HWND hwnd = nullptr;
    {
        win::Machine machine;
        WNDCLASSA wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "Plain";
        RegisterClassA(&wc);
        hwnd = Make(WS_POPUP, nullptr);
        ASSERT_TRUE(IsWindow(hwnd));
    }
    // The handle outlives the session that made it, and once the Machine is destroyed IsWindow
    // must reject it.
    EXPECT_FALSE(IsWindow(hwnd));
}

}  // namespace
