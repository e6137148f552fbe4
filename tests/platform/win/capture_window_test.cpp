/*
 * Tests the emulated video capture window. A scripted camera stands in for a driver's device, and
 * messages sent to the window connect a driver, grab a frame and copy it to the clipboard as a
 * 24-bit bitmap. CameraScript is shared between the test and every ScriptedCamera the installed
 * factory creates, so the test can change what the camera delivers and count opens and closes. The
 * order is connect, then grab, then copy; a copy without a successful grab since the last connect
 * fails. Counts of GDI objects and the addresses of pixel storage show frames being reused, freed
 * with the clipboard's content, or released with the window.
 */
#include "platform/host/camera.h"
#include "platform/win/gdi.h"
#include "platform/win/machine.h"
#include "platform/win/capture_drivers.h"
#include "platform/win/clipboard.h"
#include "platform/win/clock.h"
#include "platform/win/gdi_table.h"
#include "platform/win/vfw.h"
#include "platform/win/winuser.h"
#include "support/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::Pattern;
using testing_support::PixelOf;

// What the test knows of its camera: the picture it shows, whether it
// delivers, and what was asked of it.
struct CameraScript {
    // The picture copied into every delivered frame. Tests replace it between grabs so that one
    // frame can be told from another.
    host::Frame frame;
    // When false, grab returns false and delivers nothing, but the call is still recorded in
    // grab_times.
    bool delivering = true;
    bool finished = false;
    // Every call to grab, whether it delivered or not, with the clock value passed in.
    std::vector<std::int64_t> grab_times;
    std::vector<const std::uint8_t*> written;  // where each delivered picture went
    // Counted by the constructor and destructor of ScriptedCamera, so they show how many camera
    // objects the driver created and destroyed.
    int opened = 0;
    int closed = 0;
};

class ScriptedCamera : public host::Camera {
public:
    explicit ScriptedCamera(CameraScript& script) : script_(script) { ++script_.opened; }
    ~ScriptedCamera() override { ++script_.closed; }
    bool grab(std::int64_t now_ms, host::Frame& out) override {
        script_.grab_times.push_back(now_ms);
        if (!script_.delivering) return false;
        // copy_picture writes into out's buffer, whose address is recorded next. Tests compare
        // that address with the storage of the clipboard's bitmap.
        host::copy_picture(script_.frame, out);
        script_.written.push_back(out.bgr.data());
        return true;
    }
    std::string describe() const override { return "scripted"; }
    bool finished() const override { return script_.finished; }

private:
    CameraScript& script_;
};

// The owner needs only default handling; it serves to own the capture window.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class CaptureWindow : public ::testing::Test {
protected:
    CaptureWindow() {
        WNDCLASSA wc;
        wc.lpfnWndProc = &OwnerProc;
        wc.lpszClassName = "Owner";
        RegisterClassA(&wc);
        // The owner is created with WS_CAPTION and no WS_VISIBLE. The capture window is given
        // style 0, without WS_CHILD, and this owner as its parent, which makes it the hidden
        // top-level owned window that the first test checks.
        owner = CreateWindowExA(0, "Owner", "", WS_CAPTION, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        capture = win::capCreateCaptureWindowA(nullptr, 0, 0, 0, 640, 480, owner, 0);
        // A 5-pixel row takes 5 × 3 = 15 bytes. That is not a multiple of 4, so in a bitmap each
        // row is padded.
        script.frame = Pattern(5, 3, 0);
    }

    void AddScriptedDriver() {
        // The factory captures this, so each connect builds a new ScriptedCamera on the same
        // shared script.
        machine.InstallCamera("scripted", [this] { return std::make_unique<ScriptedCamera>(script); });
    }
    void ConnectScripted() {
        AddScriptedDriver();
        // Driver 0 is the scripted one only when no other driver was installed before this call.
        ASSERT_EQ(SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 0, 0), TRUE);
    }
    // Reads the bitmap through another program's view of the clipboard, so the check sees what was
    // actually placed there.
    const win::Dib* ClipboardDib() {
        return win::emulation::GetDibOfBitmap(machine.AnotherProgram().ClipboardBitmap());
    }

    win::Machine machine;
    CameraScript script;
    HWND owner = nullptr;
    HWND capture = nullptr;
};

// Destroying the owner destroys the owned capture window, and the connected camera with it.
TEST_F(CaptureWindow, IsAHiddenTopLevelWindowThatGoesWithItsOwner) {
    ASSERT_NE(capture, nullptr);
    EXPECT_FALSE(IsWindowVisible(capture));
    EXPECT_EQ(GetWindow(capture, GW_OWNER), owner);
    RECT r;
    GetWindowRect(capture, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    ConnectScripted();
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(capture));
    EXPECT_EQ(script.closed, 1) << "the driver is released with its window";
}

// A destroyed owner's handle is stale, and WS_CHILD with no parent cannot be created either. Both
// calls return null.
TEST_F(CaptureWindow, CreationFailureGivesZero) {
    const HWND gone = owner;
    DestroyWindow(owner);
    EXPECT_EQ(win::capCreateCaptureWindowA(nullptr, 0, 0, 0, 640, 480, gone, 0), nullptr);
    EXPECT_EQ(win::capCreateCaptureWindowA(nullptr, WS_CHILD, 0, 0, 640, 480, nullptr, 0), nullptr);
}

// Installed in order, the drivers are 0 "none", 1 "broken" and 2 "scripted". Driver 0 fails
// without recording a failure. Driver 1 fails and records the CameraError text. Index 3 is past
// the end. Only driver 2 connects, opening the camera once and adding no failure.
TEST_F(CaptureWindow, ConnectSucceedsOnlyForADriverWithACamera) {
    EXPECT_EQ(SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 0, 0), FALSE) << "empty driver list";
    machine.InstallCamera("none");
    machine.InstallCamera(
        "broken", []() -> std::unique_ptr<host::Camera> { throw host::CameraError("truncated header in storm.y4m"); });
    AddScriptedDriver();
    EXPECT_EQ(SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 0, 0), FALSE) << "a driver that names no camera";
    EXPECT_TRUE(machine.CameraConnectFailures().empty());
    EXPECT_EQ(SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 1, 0), FALSE) << "a camera that fails to open";
    ASSERT_EQ(machine.CameraConnectFailures().size(), 1u);
    EXPECT_NE(machine.CameraConnectFailures()[0].find("truncated header in storm.y4m"), std::string::npos);
    EXPECT_EQ(SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 3, 0), FALSE) << "past the end of the list";
    EXPECT_EQ(SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 2, 0), TRUE);
    EXPECT_EQ(script.opened, 1);
    EXPECT_EQ(machine.CameraConnectFailures().size(), 1u);
}

// With the "none" driver the connect fails, and grab and copy both return FALSE without touching
// the text on the clipboard.
TEST_F(CaptureWindow, WithoutADriverGrabAndCopyLeaveTheClipboardAlone) {
    machine.InstallCamera("none");
    SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 0, 0);
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    EXPECT_EQ(SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0), FALSE);
    EXPECT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), FALSE);
    EXPECT_EQ(machine.AnotherProgram().ClipboardText(), "bonjour");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
}

// Connected but never grabbed: there is no frame, so the copy fails.
TEST_F(CaptureWindow, CopyBeforeAnyFrameLeavesTheClipboardAlone) {
    ConnectScripted();
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    EXPECT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), FALSE);
    EXPECT_EQ(machine.AnotherProgram().ClipboardText(), "bonjour");
}

TEST_F(CaptureWindow, GrabbedFrameReplacesTheClipboardAsA24BitBitmap) {
    ConnectScripted();
    // The clock is set to 1234 so that grab_times can show the driver receives the current time.
    machine.SystemClock().AdvanceTo(1234);
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    EXPECT_EQ(SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0), TRUE);
    EXPECT_EQ(script.grab_times, std::vector<std::int64_t>{1234}) << "the driver is asked for the current picture";
    EXPECT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), TRUE);
    // A successful copy empties the clipboard first, so the earlier text is gone.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    const win::Dib* dib = ClipboardDib();
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->bits_per_pixel, 24);
    ASSERT_EQ(dib->width, 5);
    ASSERT_EQ(dib->height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(win::GetDibPixel(*dib, x, y), PixelOf(script.frame, x, y)) << x << "," << y;
}

// A camera that went away must not have its last frame copied again and
// again: each copy would be measured, and saved, as a new frame.
TEST_F(CaptureWindow, AfterAGrabThatDeliversNothingCopyLeavesTheClipboardEmpty) {
    ConnectScripted();
    SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0);
    SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0);
    // Once a grab fails, the frame grabbed earlier no longer counts. The copy returns FALSE yet
    // still empties the clipboard, and the bitmap copied before goes with it, leaving 0 GDI
    // objects.
    script.delivering = false;
    EXPECT_EQ(SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0), FALSE);
    EXPECT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), FALSE);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(machine.Monitor().GdiObjects(), 0u) << "the copied frame went with the clipboard's content";
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    // Even when it fails, a copy takes the clipboard and clears the text another program put
    // there.
    EXPECT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), FALSE);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "the copy still replaces what the clipboard held";

    // Delivery resumes with a pattern of seed 50. The pixel at (4,2), in the last column and last
    // row, shows that the clipboard holds this new frame.
    script.delivering = true;
    script.frame = Pattern(5, 3, 50);
    EXPECT_EQ(SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0), TRUE);
    EXPECT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), TRUE);
    ASSERT_NE(ClipboardDib(), nullptr);
    EXPECT_EQ(win::GetDibPixel(*ClipboardDib(), 4, 2), PixelOf(script.frame, 4, 2));
}

// While the clipboard is held open, the copy fails and the text stays. The bitmap made for the
// copy is freed again, leaving 0 GDI objects.
TEST_F(CaptureWindow, CopyFailsWhileAnotherProgramHoldsTheClipboard) {
    ConnectScripted();
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0);
    machine.AnotherProgram().HoldClipboardOpen(true);
    EXPECT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), FALSE);
    EXPECT_EQ(machine.AnotherProgram().ClipboardText(), "bonjour");
    EXPECT_EQ(machine.Monitor().GdiObjects(), 0u) << "no bitmap is left behind";
}

// Five grab-and-copy rounds leave one GDI object: each copy frees the clipboard bitmap it
// replaces.
TEST_F(CaptureWindow, EachCopyFreesTheBitmapItReplaces) {
    ConnectScripted();
    for (int i = 0; i < 5; ++i) {
        SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0);
        SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0);
    }
    EXPECT_EQ(machine.Monitor().GdiObjects(), 1u);
}

// Rows of 8 pixels need no padding: the clipboard's bitmap is the very
// storage the camera wrote, and two frames take turns rather than one
// being made for every grab.
TEST_F(CaptureWindow, TheClipboardGetsTheFrameWhereTheCameraWroteIt) {
    // A row of 8 pixels at 3 bytes is 24 bytes, already a multiple of 4, so no padding is needed.
    script.frame = Pattern(8, 4, 0);
    ConnectScripted();
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0), TRUE);
        ASSERT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), TRUE);
        ASSERT_NE(ClipboardDib(), nullptr);
        // After each round, the clipboard's bitmap sits at the very address the camera last wrote
        // to.
        EXPECT_EQ(ClipboardDib()->bits.data(), script.written.back()) << "round " << round;
        EXPECT_EQ(ClipboardDib()->bits, script.frame.bgr);
    }
    // Sorting and then unique count the distinct addresses written to: over 5 rounds they take
    // turns between exactly 2.
    std::vector<const std::uint8_t*> storages = script.written;
    std::sort(storages.begin(), storages.end());
    EXPECT_EQ(std::unique(storages.begin(), storages.end()) - storages.begin(), 2);
    // One GDI object: only the bitmap currently on the clipboard.
    EXPECT_EQ(machine.Monitor().GdiObjects(), 1u);
}

// Rows of 5 pixels take 15 bytes, 16 in a bitmap: the camera writes them
// padded, straight into the bitmap's storage, which the clipboard then gets
// as it is.
TEST_F(CaptureWindow, TheCameraWritesPaddedRowsIntoTheBitmapTheClipboardGets) {
    ConnectScripted();
    for (int round = 0; round < 3; ++round) {
        script.frame = Pattern(5, 3, round);
        ASSERT_EQ(SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0), TRUE);
        ASSERT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), TRUE);
        const win::Dib* dib = ClipboardDib();
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(dib->bits.data(), script.written.back()) << "round " << round;
        // Fifteen pixel bytes round up to a 16-byte stride, and 3 rows make 48 bytes.
        ASSERT_EQ(dib->stride, 16);
        ASSERT_EQ(dib->bits.size(), 16u * 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(win::GetDibPixel(*dib, x, y), PixelOf(script.frame, x, y)) << x << "," << y;
            // Byte 15 of each row is the padding after the 5 × 3 = 15 pixel bytes.
            EXPECT_EQ(dib->Row(y)[15], 0) << "the padding of row " << y;
        }
    }
}

// The clipboard's bitmap is its own until it is replaced: a grab meanwhile
// writes elsewhere.
TEST_F(CaptureWindow, AGrabLeavesTheFrameOnTheClipboardAsItWas) {
    // Runs once with unpadded rows of 8 and once with padded rows of 5. Connecting again on the
    // second pass releases the first camera and starts without a frame.
    for (const int width : {8, 5}) {
        script.frame = Pattern(width, 3, 0);
        ConnectScripted();
        ASSERT_EQ(SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0), TRUE);
        ASSERT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), TRUE);
        // Copied by value before the next grab, so the comparison is not made against storage that
        // the grab could rewrite.
        const win::Dib before = *ClipboardDib();
        script.frame = Pattern(width, 3, 1);
        ASSERT_EQ(SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0), TRUE);
        // The second grab must write into the other buffer, leaving the clipboard's bits as they
        // were. The copy after it then shows the new frame.
        EXPECT_EQ(ClipboardDib()->bits, before.bits) << width;
        ASSERT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), TRUE);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(win::GetDibPixel(*ClipboardDib(), x, y), PixelOf(script.frame, x, y)) << x << "," << y;
    }
}

// Reconnecting to driver 0 opens a second camera and closes the first: opened 2, closed 1. The new
// connection has no frame, so the copy fails.
TEST_F(CaptureWindow, ConnectingAgainReleasesTheCameraItHad) {
    ConnectScripted();
    SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0);
    ASSERT_EQ(SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 0, 0), TRUE);
    EXPECT_EQ(script.opened, 2);
    EXPECT_EQ(script.closed, 1);
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    EXPECT_EQ(SendMessageA(capture, WM_CAP_EDIT_COPY, 0, 0), FALSE) << "the new connection has no frame yet";
    // "broken" becomes driver 1, after the scripted driver 0. Connecting to it fails, yet still
    // closes the scripted camera, so the next grab has no driver.
    machine.InstallCamera("broken", []() -> std::unique_ptr<host::Camera> { throw host::CameraError("gone"); });
    EXPECT_EQ(SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 1, 0), FALSE);
    EXPECT_EQ(script.closed, 2) << "a failed connection leaves the window without a driver";
    EXPECT_EQ(SendMessageA(capture, WM_CAP_GRAB_FRAME, 0, 0), FALSE);
}

// Here the drivers are 0 "none" and 1 scripted. ConnectedCamera(i) gives driver i's camera only
// while that driver holds a window, and finished() reads the script live.
TEST_F(CaptureWindow, TheConnectedCameraOfADriverCanBeAskedWhetherItHasFinished) {
    machine.InstallCamera("none");
    AddScriptedDriver();
    EXPECT_EQ(machine.ConnectedCamera(1), nullptr) << "not connected yet";
    ASSERT_EQ(SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 1, 0), TRUE);
    const host::Camera* camera = machine.ConnectedCamera(1);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(machine.ConnectedCamera(0), nullptr);
    EXPECT_FALSE(camera->finished());
    script.finished = true;
    EXPECT_TRUE(camera->finished());
    // Connecting to driver 0 fails, since it has no camera, yet it still detaches driver 1.
    SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 0, 0);
    EXPECT_EQ(machine.ConnectedCamera(1), nullptr) << "another driver took the window";
    ASSERT_EQ(SendMessageA(capture, WM_CAP_DRIVER_CONNECT, 1, 0), TRUE);
    DestroyWindow(capture);
    EXPECT_EQ(machine.ConnectedCamera(1), nullptr) << "the window is gone";
}

// A null handle and a destroyed window both return 0 for every message. No grab reached the
// camera, only the first connect opened it, the destroy closed it, and the clipboard's text is
// untouched.
TEST_F(CaptureWindow, MessagesToZeroOrADestroyedWindowAreLost) {
    ConnectScripted();
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    for (UINT msg : {WM_CAP_DRIVER_CONNECT, WM_CAP_GRAB_FRAME, WM_CAP_EDIT_COPY})
        EXPECT_EQ(SendMessageA(nullptr, msg, 0, 0), 0);
    DestroyWindow(capture);
    for (UINT msg : {WM_CAP_DRIVER_CONNECT, WM_CAP_GRAB_FRAME, WM_CAP_EDIT_COPY})
        EXPECT_EQ(SendMessageA(capture, msg, 0, 0), 0);
    EXPECT_TRUE(script.grab_times.empty());
    EXPECT_EQ(script.opened, 1);
    EXPECT_EQ(script.closed, 1);
    EXPECT_EQ(machine.AnotherProgram().ClipboardText(), "bonjour");
}

}  // namespace
