/*
 * Checks the emulated Print Screen key. Its release puts a screen-sized bitmap on the clipboard in
 * place of any text. The bitmap shows the desktop colour with each visible window drawn over it:
 * frame, title bar and client area. The fixture sets a 200 x 150 screen and registers a class
 * whose procedure only defers to DefWindowProcA. Press sends the key down and then up. The viewer
 * is another program on the same machine, used to read the clipboard back.
 */
#include "platform/win/gdi.h"
#include "platform/win/draw.h"
#include "platform/win/keyboard.h"
#include "platform/win/screen.h"
#include "platform/win/machine.h"
#include "platform/win/clipboard.h"
#include "platform/win/gdi_table.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

namespace {

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class PrintScreen : public ::testing::Test {
protected:
    PrintScreen() : machine(Options()) {
        WNDCLASSA wc;
        wc.lpfnWndProc = &PlainProc;
        wc.lpszClassName = "Plain";
        RegisterClassA(&wc);
    }
    static win::SystemOptions Options() {
        win::SystemOptions o;
        o.screen_width = 200;
        o.screen_height = 150;
        return o;
    }
    HWND Window(int x, int y, int w, int h, DWORD style) {
        return CreateWindowExA(0, "Plain", "", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }
    void Press() {
        keybd_event(VK_SNAPSHOT, 0, KEYEVENTF_EXTENDEDKEY, 0);
        keybd_event(VK_SNAPSHOT, 0, KEYEVENTF_KEYUP, 0);
    }

    win::Machine machine;

    // Declared after machine, so the other program is taken from an existing machine.
    const win::OtherProgram viewer = machine.AnotherProgram();
};

TEST_F(PrintScreen, PutsTheVisibleWindowsOverTheDesktopOnTheClipboard) {
    // Client areas at 30,40 (50 x 40) and 180,140; the frames lie around them.
    Window(30, 40, 50, 40, WS_CAPTION | WS_VISIBLE);
    // Never shown, so its spot must stay desktop colour.
    Window(100, 10, 30, 30, WS_CAPTION);                // hidden: not on the screen
    // Its client area runs past the 200 x 150 screen and is clipped at the last pixel.
    Window(180, 140, 40, 40, WS_CAPTION | WS_VISIBLE);  // half off the screen
    // Text on the clipboard beforehand shows that the picture replaces it.
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    Press();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    const win::Dib* screen = win::emulation::GetDibOfBitmap(viewer.ClipboardBitmap());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->width, 200);
    EXPECT_EQ(screen->height, 150);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    struct Probe {
        int x, y;
        COLORREF colour;
    };
    // The first window's client area spans 30..79 in both x and y, since 30 + 50 - 1 = 79. The
    // frame is three pixels wide: 28 is its raised edge and 82 its dark outer line. Pixel 83 is
    // desktop again, on the right and below alike. The same width puts desktop at 176 left of the
    // clipped window's client area at 180.
    for (const Probe& p : {Probe{0, 0, win::kDesktopColor}, Probe{30, 40, face}, Probe{79, 79, face},
                           Probe{28, 60, GetSysColor(COLOR_BTNHIGHLIGHT)},  // the frame's raised edge
                           Probe{82, 60, GetSysColor(COLOR_3DDKSHADOW)}, Probe{83, 60, win::kDesktopColor},
                           Probe{50, 83, win::kDesktopColor}, Probe{110, 20, win::kDesktopColor}, Probe{199, 149, face},
                           Probe{176, 145, win::kDesktopColor}})
        EXPECT_EQ(win::GetDibPixel(*screen, p.x, p.y), p.colour) << p.x << "," << p.y;
    // The title bar above the client area is neither desktop nor face.
    const COLORREF bar = win::GetDibPixel(*screen, 40, 25);
    // Pixel 40,25 lies above the client area's top at 40, in the title bar.
    EXPECT_NE(bar, win::kDesktopColor);
    EXPECT_NE(bar, face);
}

// The picture is taken when the key comes back up, not when it goes down. A key pressed in between
// changes nothing, so the text is still there before the release.
TEST_F(PrintScreen, TheKeyComingBackUpTakesThePicture) {
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    keybd_event(VK_SNAPSHOT, 0, KEYEVENTF_EXTENDEDKEY, 0);
    keybd_event('A', 0, 0, 0);
    keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
    EXPECT_EQ(viewer.ClipboardText(), "bonjour");
    keybd_event(VK_SNAPSHOT, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

// With the clipboard held, the press leaves the text in place and no GDI object behind.
TEST_F(PrintScreen, NothingHappensWhileAnotherProgramHoldsTheClipboard) {
    machine.AnotherProgram().CopyTextToClipboard("bonjour");
    machine.AnotherProgram().HoldClipboardOpen(true);
    Press();
    machine.AnotherProgram().HoldClipboardOpen(false);
    EXPECT_EQ(viewer.ClipboardText(), "bonjour");
    EXPECT_EQ(machine.Monitor().GdiObjects(), 0u);
}

}  // namespace
