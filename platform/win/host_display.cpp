#include "platform/win/host_display.h"

#include "platform/win/frame.h"
#include "platform/win/input.h"
#include "platform/win/painting.h"
#include "platform/win/icons.h"
#include "platform/win/message_pump.h"
#include "platform/win/session.h"
#include "platform/win/system_options.h"
#include "platform/win/window_table.h"
#include "platform/win/winuser.h"

#include <cstdlib>
#include <vector>

namespace win {
namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

host::WindowKind KindOf(const Window& w) {
    if (w.ex_style & WS_EX_TOOLWINDOW) return host::WindowKind::utility;
    if (w.ex_style & WS_EX_DLGMODALFRAME) return host::WindowKind::modal;
    return host::WindowKind::normal;
}

// A window with a taskbar entry of its own: minimising it minimises the
// program.
bool HasTaskbarEntry(const Window& w) { return KindOf(w) == host::WindowKind::normal; }

void PresentRects(host::Display& display, host::WindowId id, const Dib& picture, const std::vector<RECT>& rects) {
    std::vector<host::PixelRect> changed;
    changed.reserve(rects.size());
    for (const RECT& r : rects)
        if (!IsEmptyRect(r)) changed.push_back(host::PixelRect{r.left, r.top, Width(r), Height(r)});
    if (changed.empty()) return;
    display.present(id, picture.bits.data(), picture.width, picture.height, static_cast<std::size_t>(picture.stride),
                    changed);
}

}  // namespace

UINT VirtualKeyOf(host::Key key, char character) {
    switch (key) {
        case host::Key::tab: return VK_TAB;
        case host::Key::enter: return VK_RETURN;
        case host::Key::escape: return VK_ESCAPE;
        case host::Key::space: return VK_SPACE;
        case host::Key::left: return VK_LEFT;
        case host::Key::up: return VK_UP;
        case host::Key::right: return VK_RIGHT;
        case host::Key::down: return VK_DOWN;
        case host::Key::page_up: return VK_PRIOR;
        case host::Key::page_down: return VK_NEXT;
        case host::Key::home: return VK_HOME;
        case host::Key::end: return VK_END;
        case host::Key::f4: return VK_F4;
        case host::Key::alt: return VK_MENU;
        case host::Key::shift: return VK_SHIFT;
        case host::Key::control: return VK_CONTROL;
        case host::Key::character:
            // Letter keys are named by their capital, digit keys by the digit.
            if (character >= 'a' && character <= 'z') return static_cast<UINT>(character - 'a' + 'A');
            if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9'))
                return static_cast<UINT>(character);
            return 0;
        case host::Key::other: return 0;
    }
    return 0;
}

HostDisplay::HostDisplay(Session& session, host::Display& display) : session_(session), display_(display) {
    session_.pump.SetHostWait([this](std::int64_t timeout_ms) { Wait(timeout_ms); });
}

HostDisplay::~HostDisplay() {
    session_.pump.SetHostWait(nullptr);
    for (const auto& [hwnd, real] : real_) display_.destroy_window(real.id);
}

host::WindowId HostDisplay::RealWindowOf(HWND hwnd) const {
    const auto it = real_.find(hwnd);
    return it == real_.end() ? 0 : it->second.id;
}

HWND HostDisplay::WindowOf(host::WindowId id) const {
    for (const auto& [hwnd, real] : real_)
        if (real.id == id) return hwnd;
    return nullptr;
}

void HostDisplay::Create(HWND hwnd) {
    const Window& w = *session_.windows.Find(hwnd);
    host::WindowSpec spec;
    spec.title = w.text;
    const RECT outer = OuterRect(w);
    spec.x = outer.left;
    spec.y = outer.top;
    spec.width = Width(w.rect);
    spec.height = Height(w.rect);
    // Placed centred on the screen: centred on the real screen by the real
    // frame's size, which differs from ours.
    const int screen_width = session_.options.screen_width, screen_height = session_.options.screen_height;
    spec.centred = std::abs(outer.left + outer.right - screen_width) <= 1 &&
                   std::abs(outer.top + outer.bottom - screen_height) <= 1 && outer.left > 0 && outer.top > 0;
    spec.kind = KindOf(w);
    spec.owner = RealWindowOf(w.owner);
    spec.minimized = IsIconic(hwnd) != FALSE;
    spec.maximized = IsZoomed(hwnd) != FALSE;
    HICON icon = w.small_icon.width > 0 ? WindowIcon(hwnd) : nullptr;
    // A window without an icon of its own (the about box) shows its
    // owner's, the program's: a desktop puts some icon on every window,
    // its own "no icon" mark otherwise.
    for (const Window* o = session_.windows.Find(w.owner); icon == nullptr && o != nullptr;
         o = session_.windows.Find(o->owner))
        if (o->small_icon.width > 0) icon = WindowIcon(o->handle);
    if (const std::vector<Dib>* images = icon != nullptr ? session_.icons.Images(icon) : nullptr)
        for (const Dib& image : *images)
            if (image.bits_per_pixel == 32)
                spec.icons.push_back(host::IconImage{image.bits.data(), image.width, image.height,
                                                     static_cast<std::size_t>(image.stride)});
    if (spec.icons.empty() && w.small_icon.width > 0 && w.small_icon.bits_per_pixel == 32)
        spec.icons.push_back(host::IconImage{w.small_icon.bits.data(), w.small_icon.width, w.small_icon.height,
                                             static_cast<std::size_t>(w.small_icon.stride)});
    // The program's taskbar entry reads the application window's text.
    if (const Window* owner = session_.windows.Find(w.owner); owner != nullptr && !owner->visible && HasTaskbarEntry(w))
        spec.taskbar_text = owner->text;
    RealWindow real;
    real.id = display_.create_window(spec);
    real.rect = w.rect;
    real.title = w.text;
    real.minimized = spec.minimized;
    real.whole = true;
    Present(hwnd, real_.emplace(hwnd, real).first->second);
}

void HostDisplay::Present(HWND hwnd, RealWindow& real) {
    const Dib* picture = WindowSurface(hwnd);
    std::vector<RECT> rects = TakePresentedRects(hwnd);
    if (picture == nullptr) return;
    if (real.whole) rects.assign(1, RECT{0, 0, picture->width, picture->height});
    real.whole = false;
    PresentRects(display_, real.id, *picture, rects);
}

void HostDisplay::Sync() {
    for (auto it = real_.begin(); it != real_.end();) {
        if (session_.windows.Find(it->first) == nullptr) {
            display_.destroy_window(it->second.id);
            if (raised_ == it->first) raised_ = nullptr;
            it = real_.erase(it);
        } else {
            ++it;
        }
    }
    // Minimising the window with the taskbar entry minimises the program:
    // its other windows leave the screen until it is restored.
    bool program_minimized = false;
    for (HWND hwnd : session_.windows.All()) {
        const Window& w = *session_.windows.Find(hwnd);
        if (w.parent == nullptr && w.visible && HasTaskbarEntry(w) && IsIconic(hwnd)) program_minimized = true;
    }
    for (HWND hwnd : session_.windows.All()) {
        const Window& w = *session_.windows.Find(hwnd);
        if (w.parent != nullptr) continue;
        const bool wanted = w.visible && WindowSurface(hwnd) != nullptr && (HasTaskbarEntry(w) || !program_minimized);
        const auto it = real_.find(hwnd);
        if (it == real_.end()) {
            if (wanted) Create(hwnd);
            continue;
        }
        RealWindow& real = it->second;
        if (!wanted) {
            if (real.shown) display_.hide_window(real.id);
            real.shown = false;
            TakePresentedRects(hwnd);
            continue;
        }
        if (!real.shown) {
            display_.show_window(real.id);
            real.shown = true;
            real.whole = true;
        }
        if (w.text != real.title) {
            display_.set_title(real.id, w.text);
            real.title = w.text;
        }
        if (w.rect.left != real.rect.left || w.rect.top != real.rect.top) {
            const RECT outer = OuterRect(w);
            display_.move_window(real.id, outer.left, outer.top);
        }
        if (Width(w.rect) != Width(real.rect) || Height(w.rect) != Height(real.rect)) {
            display_.resize_window(real.id, Width(w.rect), Height(w.rect));
            real.whole = true;
        }
        real.rect = w.rect;
        const bool minimized = IsIconic(hwnd) != FALSE;
        // Other windows the user minimised on the host come back when the
        // program shows them again (below).
        if (minimized != real.minimized && HasTaskbarEntry(w)) {
            if (minimized)
                display_.minimize_window(real.id);
            else
                display_.restore_window(real.id);
            real.minimized = minimized;
        }
        Present(hwnd, real);
    }
    // The window the session activated comes to the front on the host too.
    const HWND active = session_.input.Active();
    if (active != raised_) {
        raised_ = active;
        const auto it = real_.find(active);
        if (it != real_.end() && it->second.shown) {
            const Window* w = session_.windows.Find(active);
            if (it->second.minimized && w != nullptr && !HasTaskbarEntry(*w)) {
                display_.restore_window(it->second.id);
                it->second.minimized = false;
            }
            if (!it->second.minimized) display_.raise_window(it->second.id);
        }
    }
}

void HostDisplay::Wait(std::int64_t timeout_ms) {
    Sync();
    host::DisplayEvent event;
    if (display_.wait_event(timeout_ms, event)) Handle(event);
    Pump();
}

void HostDisplay::Pump() {
    host::DisplayEvent event;
    while (display_.wait_event(0, event)) Handle(event);
}

void HostDisplay::Handle(const host::DisplayEvent& event) {
    Input& input = session_.input;
    if (event.kind == host::EventKind::key_down || event.kind == host::EventKind::key_up) {
        // Keys go to the session's keyboard focus, whichever real window
        // the host gave them to.
        const UINT vk = VirtualKeyOf(event.pressed, event.character);
        if (vk == 0) return;
        if (event.kind == host::EventKind::key_down)
            input.PressKey(vk);
        else
            input.ReleaseKey(vk);
        return;
    }
    const HWND hwnd = WindowOf(event.window);
    const Window* w = session_.windows.Find(hwnd);
    if (w == nullptr) return;
    RealWindow& real = real_.at(hwnd);
    switch (event.kind) {
        case host::EventKind::mouse_move:
        case host::EventKind::button_down:
        case host::EventKind::button_up: {
            if (event.kind == host::EventKind::button_down && input.Active() != hwnd && w->enabled) {
                // A click activates the window and brings it to the front, as
                // on the desktop the program was made for: some managers
                // (fluxbox) give a clicked window the focus but leave it
                // where it was in the stacking.
                input.Activate(hwnd);
            }
            input.MoveMouse(POINT{w->rect.left + event.x, w->rect.top + event.y});
            if (event.kind == host::EventKind::button_down) input.PressButton();
            if (event.kind == host::EventKind::button_up) input.ReleaseButton();
            return;
        }
        case host::EventKind::focus_gained:
            if (w->enabled) {
                if (input.Active() != hwnd) input.Activate(hwnd);
                raised_ = input.Active();
            } else {
                // A window a modal box disables: the box stays in front.
                raised_ = nullptr;
            }
            return;
        case host::EventKind::moved: {
            // The host tells the outer corner; our frame's size gives the
            // client area's place.
            const FrameMetrics m = FrameOf(w->style, w->ex_style);
            const int x = event.x + m.left, y = event.y + m.top;
            if (x != w->rect.left || y != w->rect.top) {
                MoveWindow(hwnd, x, y, Width(w->rect), Height(w->rect), FALSE);
                if (const Window* moved = session_.windows.Find(hwnd)) real.rect = moved->rect;
            }
            return;
        }
        case host::EventKind::minimized:
            real.minimized = true;
            // Only the window with the taskbar entry minimises the program;
            // another one is only off the screen until it is shown again.
            if (HasTaskbarEntry(*w) && !IsIconic(hwnd)) PostMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            if (!HasTaskbarEntry(*w) && raised_ == hwnd) raised_ = nullptr;
            return;
        case host::EventKind::restored:
            real.minimized = false;
            if (IsIconic(hwnd)) PostMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
            // A raise asked while the window was off the screen may have
            // come to nothing: the active window is raised again now.
            if (input.Active() == hwnd) raised_ = nullptr;
            return;
        case host::EventKind::close:
            // A window a modal box disables takes no commands.
            if (w->enabled) PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        case host::EventKind::resized:
            // A maximised window takes the size the host's manager gave it
            // over its work area; any other keeps its own.
            if (IsZoomed(hwnd) && (event.x != Width(w->rect) || event.y != Height(w->rect))) {
                MoveWindow(hwnd, w->rect.left, w->rect.top, event.x, event.y, TRUE);
                if (const Window* resized = session_.windows.Find(hwnd)) real.rect = resized->rect;
            }
            real.whole = true;
            return;
        case host::EventKind::repaint: real.whole = true; return;
        case host::EventKind::key_down:
        case host::EventKind::key_up: return;
    }
}

}  // namespace win
