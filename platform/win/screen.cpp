/*
 * Builds headless pictures of what the session shows: ComposeScreen fills a screen-sized 32-bit
 * image with the desktop color and copies each shown top-level window's framed picture over it,
 * and the Save functions write a window or the screen as a PNG through the host writer.
 */
#include "platform/win/screen.h"

#include "platform/host/png_writer.h"
#include "platform/win/draw.h"
#include "platform/win/frame.h"
#include "platform/win/session.h"
#include "platform/win/input.h"
#include "platform/win/system_options.h"
#include "platform/win/window_table.h"

#include <algorithm>
#include <stdexcept>

namespace win {
namespace {

bool Shows(const Window& w) {
    const bool minimized = w.show_state == SW_SHOWMINIMIZED || w.show_state == SW_MINIMIZE ||
                           w.show_state == SW_SHOWMINNOACTIVE;
    // Only top-level, visible, unminimized windows of positive width appear; children are already
    // part of their top-level window's picture.
    return w.parent == nullptr && w.visible && !minimized && w.rect.right > w.rect.left;
}

void Blit(Dib& screen, const Dib& picture, int x0, int y0) {
    for (int y = std::max(0, -y0); y < picture.height && y0 + y < screen.height; ++y) {
        // Clips to both images: with x0 at -10 and a 50-pixel-wide picture, columns 10 to 49 land
        // at screen columns 0 to 39. Four bytes per pixel is assumed for both.
        const int left = std::max(0, -x0), right = std::min(picture.width, screen.width - x0);
        if (right <= left) continue;
        std::copy(picture.Row(y) + left * 4, picture.Row(y) + right * 4, screen.Row(y0 + y) + (x0 + left) * 4);
    }
}

void Save(const Dib& picture, const std::string& host_path) {
    host::write_png(host_path, picture.width, picture.height, picture.bits.data(),
                    static_cast<std::size_t>(picture.stride), 4);
}

}  // namespace

Dib ComposeScreen(const Session& sys) {
    Dib screen = Dib::Make(sys.options.screen_width, sys.options.screen_height, kScreenBitsPerPixel);
    FillDibRect(screen, RECT{0, 0, screen.width, screen.height}, kDesktopColor);
    std::vector<HWND> order = sys.input.FrontToBack();
    // Reversed so the back window is drawn first and each nearer one overwrites it.
    std::reverse(order.begin(), order.end());
    for (HWND h : order) {
        const Window* w = sys.windows.Find(h);
        if (w == nullptr || !Shows(*w)) continue;
        const RECT outer = OuterRect(*w);
        Blit(screen, WindowPicture(*w, true, sys.input.Active() == h), outer.left, outer.top);
    }
    return screen;
}

Dib WindowPictureOf(HWND hwnd, bool with_frame) {
    const Session& sys = CurrentSession();
    const Window* w = sys.windows.Find(hwnd);
    if (w == nullptr) throw std::runtime_error("no such window");
    return WindowPicture(*w, with_frame, sys.input.Active() == hwnd);
}

void SaveWindowPicture(HWND hwnd, bool with_frame, const std::string& host_path) {
    Save(WindowPictureOf(hwnd, with_frame), host_path);
}

void SaveScreenPicture(const std::string& host_path) { Save(ComposeScreen(CurrentSession()), host_path); }

}  // namespace win
