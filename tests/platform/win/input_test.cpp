// Mouse and keyboard messages of the emulated Windows: which window gets
// them, capture, focus and activation.

#include "platform/win/input_calls.h"
#include "platform/win/machine.h"
#include "platform/win/keyboard.h"
#include "platform/win/mouse.h"
#include "platform/win/input.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Holds each window's letter and, in order, the messages the windows received. capture_on_press
// makes the window procedure take the capture on a left press.
struct Log {
    std::map<HWND, std::string> names;
    std::vector<std::string> events;
    bool capture_on_press = false;
};
// Global because the window procedure is a plain function. The fixture points it at its own log
// and clears it on teardown.
Log* g_log = nullptr;

// Windows with no recorded name log as "?".
std::string NameOf(HWND hwnd) {
    const auto it = g_log->names.find(hwnd);
    return it == g_log->names.end() ? "?" : it->second;
}

// Logs "<name> <event>", with client coordinates read from lparam for mouse messages. A press on B
// at client (20,20) logs "B down(20,20)". Key presses log the virtual-key number, plus "+shift"
// when Shift is down at the moment the message is handled. Any other message goes to
// DefWindowProcA.
LRESULT LoggingProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    const std::string name = NameOf(hwnd);
    const std::string at = "(" + std::to_string(GET_X_LPARAM(lparam)) + "," + std::to_string(GET_Y_LPARAM(lparam)) +
                           ")";
    switch (msg) {
        case WM_LBUTTONDOWN:
            g_log->events.push_back(name + " down" + at);
            if (g_log->capture_on_press) SetCapture(hwnd);
            return 0;
        case WM_LBUTTONUP: g_log->events.push_back(name + " up" + at); return 0;
        case WM_MOUSEMOVE: g_log->events.push_back(name + " move" + at); return 0;
        case WM_KEYDOWN:
            g_log->events.push_back(name + " key" + std::to_string(wparam) +
                                    (GetKeyState(VK_SHIFT) < 0 ? "+shift" : ""));
            return 0;
        case WM_SETFOCUS: g_log->events.push_back(name + " focus"); return 0;
        case WM_KILLFOCUS: g_log->events.push_back(name + " unfocus"); return 0;
        case WM_CAPTURECHANGED: g_log->events.push_back(name + " lost capture"); return 0;
        case WM_ACTIVATE: g_log->events.push_back(name + (wparam == WA_INACTIVE ? " inactive" : " active")); return 0;
        default: return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

// Two overlapping top-level windows; A holds B, which holds C.
//   A: screen (100,100) 200 x 150     B: (10,10) in A, 50 x 40
//   C: (5,5) in B, 10 x 10            D: screen (250,200) 100 x 100
class Input : public ::testing::Test {
protected:
    // Only A is shown; B and C are visible children, so they appear with it. D stays hidden until
    // a test shows it. Events from the setup are cleared so each test starts with an empty log.
    Input() {
        g_log = &log;
        WNDCLASSA wc;
        wc.lpfnWndProc = &LoggingProc;
        wc.lpszClassName = "Logging";
        RegisterClassA(&wc);
        a = Make("A", WS_POPUP, 100, 100, 200, 150, nullptr);
        b = Make("B", WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, a);
        c = Make("C", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, b);
        d = Make("D", WS_POPUP, 250, 200, 100, 100, nullptr);
        ShowWindow(a, SW_SHOWNORMAL);
        log.events.clear();
    }
    ~Input() override { g_log = nullptr; }

    // The name is recorded only after creation returns, so messages sent during creation log as
    // "?".
    HWND Make(const std::string& name, DWORD style, int x, int y, int w, int h, HWND parent) {
        const HWND hwnd =
            CreateWindowExA(0, "Logging", name.c_str(), style, x, y, w, h, parent, nullptr, nullptr, nullptr);
        log.names[hwnd] = name;
        return hwnd;
    }

    // Press and release at one point, then run the machine until idle so the queued messages reach
    // their windows. Each click logs a move before its press.
    void ClickAt(LONG x, LONG y) {
        SetCursorPos(x, y);
        mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
        mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
        machine.RunUntilIdle();
    }
    void Key(UINT vk) {
        keybd_event(static_cast<BYTE>(vk), 0, 0, 0);
        keybd_event(static_cast<BYTE>(vk), 0, KEYEVENTF_KEYUP, 0);
        machine.RunUntilIdle();
    }
    // Returns the events seen so far and leaves the log empty.
    std::vector<std::string> Take() { return std::exchange(log.events, {}); }

    win::Machine machine;
    Log log;
    HWND a = nullptr, b = nullptr, c = nullptr, d = nullptr;
};

// A's client starts at screen (100,100), B's at (110,110) and C's at (115,115). So (115,115) is C
// at (0,0), while (125,115) lies just right of C, in B at (15,5). (300,150) is past A's right edge
// and D is hidden, so no window gets that move.
TEST_F(Input, MouseGoesToTheDeepestWindowUnderThePointerInItsClientCoordinates) {
    struct Case {
        POINT at;
        std::string window;  // empty: no window is there
        POINT client;
    };
    const std::vector<Case> cases = {
        {{115, 115}, "C", {0, 0}}, {{124, 124}, "C", {9, 9}},     {{125, 115}, "B", {15, 5}},
        {{110, 110}, "B", {0, 0}}, {{159, 149}, "B", {49, 39}},   {{160, 150}, "A", {60, 50}},
        {{100, 100}, "A", {0, 0}}, {{299, 249}, "A", {199, 149}}, {{300, 150}, "", {}},
        {{99, 120}, "", {}},
    };
    for (const Case& k : cases) {
        SetCursorPos(k.at.x, k.at.y);
        machine.RunUntilIdle();
        const std::vector<std::string> expected =
            k.window.empty() ? std::vector<std::string>{}
                             : std::vector<std::string>{k.window + " move(" + std::to_string(k.client.x) + "," +
                                                        std::to_string(k.client.y) + ")"};
        EXPECT_EQ(Take(), expected) << k.at.x << "," << k.at.y;
        EXPECT_EQ(WindowFromPoint(k.at), k.window.empty() ? nullptr : (k.window == "A" ? a : k.window == "B" ? b : c));
    }
}

// With C disabled, B gets the click at 116 - 110 = 6. Hiding B hides C with it, so A gets it at
// (16,16).
TEST_F(Input, DisabledOrHiddenChildLeavesTheClickToItsParent) {
    EnableWindow(c, FALSE);
    ClickAt(116, 116);
    EXPECT_EQ(Take(), (std::vector<std::string>{"B move(6,6)", "B down(6,6)", "B up(6,6)"}));
    ShowWindow(b, SW_HIDE);
    ClickAt(116, 116);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A move(16,16)", "A down(16,16)", "A up(16,16)"}));
}

// While A is disabled, clicks on it and keys are dropped. Enabling it again gives the keys back to
// C, which kept the focus.
TEST_F(Input, DisabledTopLevelWindowTakesNoMouseAndNoKeys) {
    SetFocus(c);
    Take();
    EnableWindow(a, FALSE);
    ClickAt(116, 116);
    ClickAt(200, 200);
    Key(VK_DOWN);
    EXPECT_TRUE(Take().empty());
    EnableWindow(a, TRUE);
    Key(VK_DOWN);
    EXPECT_EQ(Take(), (std::vector<std::string>{"C key" + std::to_string(VK_DOWN)})) << "the focus stayed where it was";
}

// The release's pointer move is already queued when B takes the capture, yet it still goes to B,
// in B's coordinates: 90 - 110 = -20 and 400 - 110 = 290. After ReleaseCapture the same spot
// outside every window logs nothing.
TEST_F(Input, CaptureTakenOnThePressHoldsForMovesAlreadyQueued) {
    log.capture_on_press = true;
    SetCursorPos(130, 130);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    SetCursorPos(90, 400);  // outside every window
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    machine.RunUntilIdle();
    EXPECT_EQ(Take(), (std::vector<std::string>{"B move(20,20)", "B down(20,20)", "B move(-20,290)", "B up(-20,290)"}));
    EXPECT_EQ(GetCapture(), b);
    ReleaseCapture();
    EXPECT_EQ(Take(), (std::vector<std::string>{"B lost capture"}));
    SetCursorPos(90, 400);
    machine.RunUntilIdle();
    EXPECT_TRUE(Take().empty());
}

// Each way of ending the capture sends its own "lost capture", hence two.
TEST_F(Input, CancelModeAndDisablingEndTheCapture) {
    SetCapture(c);
    SendMessageA(c, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(c);
    EnableWindow(a, FALSE);  // disabling any window it lies in
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"C lost capture", "C lost capture"}));
}

// GetAsyncKeyState follows the input at once, but GetKeyState changes only as messages are taken.
// So the first Tab, taken while Shift was still down, logs "+shift", and the second does not. Key
// releases are not logged.
TEST_F(Input, KeysGoToTheFocusWithTheShiftStateOfTheirMoment) {
    EXPECT_EQ(GetFocus(), a) << "showing a window activates it and gives it the keyboard";
    SetFocus(b);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A unfocus", "B focus"}));
    keybd_event(VK_SHIFT, 0, 0, 0);
    keybd_event(VK_TAB, 0, 0, 0);
    keybd_event(VK_TAB, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_TAB, 0, 0, 0);
    EXPECT_LT(GetAsyncKeyState(VK_TAB), 0);
    EXPECT_EQ(GetKeyState(VK_TAB), 0) << "the message has not been taken yet";
    machine.RunUntilIdle();
    const std::string tab = "B key" + std::to_string(VK_TAB);
    EXPECT_EQ(Take(), (std::vector<std::string>{"B key" + std::to_string(VK_SHIFT) + "+shift", tab + "+shift", tab}));
}

// Clicking A at client (20,140) first logs the move, then D's deactivation, A's activation and the
// focus change, and only then the press and release. After that, A lies in front of D at
// (260,210). Minimizing D without activation leaves A active.
TEST_F(Input, ClickOnAnInactiveWindowActivatesItAndBringsItToTheFront) {
    ShowWindow(d, SW_SHOWNORMAL);
    EXPECT_EQ(GetActiveWindow(), d);
    EXPECT_EQ(WindowFromPoint({260, 210}), d) << "the window shown last is in front";
    Take();
    ClickAt(120, 240);  // on A, clear of D
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A move(20,140)", "D inactive", "A active", "D unfocus", "A focus",
                                                "A down(20,140)", "A up(20,140)"}));
    EXPECT_EQ(WindowFromPoint({260, 210}), a);
    ShowWindow(d, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(GetActiveWindow(), a);
}

// Hiding the active window that A owns gives activation back to A. Destroying B takes C with it,
// which ends the capture and focus with no message to either window. Once A is gone and D is still
// hidden, no window is active.
TEST_F(Input, GoneOrHiddenWindowsLoseCaptureFocusAndActivation) {
    const HWND owned = CreateWindowExA(0, "Logging", "E", WS_POPUP, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
    log.names[owned] = "E";
    ShowWindow(owned, SW_SHOWNORMAL);
    ASSERT_EQ(GetActiveWindow(), owned);
    ShowWindow(owned, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), a) << "the owner takes over";
    SetFocus(c);
    SetCapture(c);
    Take();
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(Take().empty()) << "nothing is sent to windows that are gone";
    DestroyWindow(a);
    EXPECT_EQ(GetActiveWindow(), nullptr) << "no other window is shown";
}

}  // namespace
