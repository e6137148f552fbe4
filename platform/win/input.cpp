/*
 * Turns raw host events into window messages and keeps the capture, focus, active window and
 * front-to-back order of the emulated desktop. Host calls queue events in raw_ and update
 * keys_now_ at once; TakeMessage pops them one at a time, updates keys_, and picks the target from
 * the capture, focus and enabled state at that moment. Changes of capture, focus and activation
 * send WM_CAPTURECHANGED, WM_KILLFOCUS, WM_SETFOCUS and WM_ACTIVATE straight into window
 * procedures, which may call back into these methods, so several methods read the state again
 * after a Send. The window table reports showing, disabling and destruction through
 * ShowStateChanged, WindowDisabling and WindowDestroyed.
 */
#include "platform/win/input.h"

#include "platform/win/error_codes.h"
#include "platform/win/last_error.h"
#include "platform/win/window_table.h"

#include <algorithm>

namespace win {
namespace {

// Three show states count as minimized.
bool IsMinimized(const Window& w) {
    return w.show_state == SW_SHOWMINIMIZED || w.show_state == SW_MINIMIZE || w.show_state == SW_SHOWMINNOACTIVE;
}

bool Contains(const RECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Walks up the parent chain to the window with no parent; nullptr when hwnd is unknown or the
// chain reaches a parent the table no longer holds.
HWND TopLevelOf(const WindowTable& windows, HWND hwnd) {
    for (const Window* w = windows.Find(hwnd); w != nullptr; w = windows.Find(w->parent))
        if (w->parent == nullptr) return w->handle;
    return nullptr;
}

// `hwnd` is `ancestor` or lies inside it.
bool IsWithin(const WindowTable& windows, HWND hwnd, HWND ancestor) {
    for (const Window* w = windows.Find(hwnd); w != nullptr; w = windows.Find(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

// A window takes input only when it and every window it lies in are
// visible and enabled.
bool TakesInput(const WindowTable& windows, HWND hwnd) {
    const Window* w = windows.Find(hwnd);
    if (w == nullptr) return false;
    // Child windows need only be visible and enabled; the top-level window at the end of the chain
    // must also not be minimized. A chain that breaks at a missing parent gives false.
    for (; w != nullptr; w = windows.Find(w->parent)) {
        if (!w->visible || !w->enabled) return false;
        if (w->parent == nullptr) return !IsMinimized(*w);
    }
    return false;
}

// Children later in the table's list lie on top, so they are tried last to first. Each child's
// rect is relative to its parent, so the point is shifted into the child before recursing: client
// point (50,20) and a child at left 40, top 10 give (10,10). With no visible, enabled child under
// the point, parent itself is the answer.
HWND DeepestAt(const WindowTable& windows, HWND parent, POINT client) {
    const std::vector<HWND> children = windows.Children(parent);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const Window* c = windows.Find(*it);
        if (!c->visible || !c->enabled || !Contains(c->rect, client.x, client.y)) continue;
        return DeepestAt(windows, *it, POINT{client.x - c->rect.left, client.y - c->rect.top});
    }
    return parent;
}

}  // namespace

// The pointer position is kept so button and key events record where they happened.
void Input::MoveMouse(POINT screen) {
    cursor_ = screen;
    raw_.push_back({Kind::Move, screen});
}

void Input::PressButton() {
    // keys_now_ changes at once, for GetAsyncKeyState; keys_ changes only when TakeMessage reaches
    // the event.
    keys_now_[VK_LBUTTON] = true;
    raw_.push_back({Kind::ButtonDown, cursor_});
}

void Input::ReleaseButton() {
    keys_now_[VK_LBUTTON] = false;
    raw_.push_back({Kind::ButtonUp, cursor_});
}

void Input::PressKey(UINT vk) {
    // vk & 0xFF keeps the index within the 256-entry key tables.
    keys_now_[vk & 0xFF] = true;
    raw_.push_back({Kind::KeyDown, cursor_, vk & 0xFF});
}

void Input::ReleaseKey(UINT vk) {
    keys_now_[vk & 0xFF] = false;
    raw_.push_back({Kind::KeyUp, cursor_, vk & 0xFF});
}

bool Input::KeyIsDown(UINT vk) const { return keys_[vk & 0xFF]; }
bool Input::KeyIsDownNow(UINT vk) const { return keys_now_[vk & 0xFF]; }

// Read after TakeMessage has applied the current event, so WM_LBUTTONDOWN carries MK_LBUTTON and
// WM_LBUTTONUP does not.
WPARAM Input::MouseKeyFlags() const {
    WPARAM flags = 0;
    if (keys_[VK_LBUTTON]) flags |= MK_LBUTTON;
    if (keys_[VK_SHIFT]) flags |= MK_SHIFT;
    if (keys_[VK_CONTROL]) flags |= MK_CONTROL;
    return flags;
}

HWND Input::MouseTarget(POINT screen) const {
    // A capture takes every mouse event, even one over another window or one the captured window
    // could not take; otherwise the window under the point must take input.
    if (capture_ != nullptr) return capture_;
    const HWND under = WindowFromPoint(screen);
    return under != nullptr && TakesInput(windows_, under) ? under : nullptr;
}

HWND Input::KeyTarget() const {
    // Keys go to the focused window, or to the active window when nothing has focus.
    const HWND target = focus_ != nullptr ? focus_ : active_;
    return target != nullptr && TakesInput(windows_, target) ? target : nullptr;
}

bool Input::TakeMessage(MSG& msg, DWORD time) {
    while (!raw_.empty()) {
        const RawEvent e = raw_.front();
        raw_.pop_front();
        msg = MSG{};
        msg.time = time;
        msg.pt = e.pt;
        if (e.kind == Kind::KeyDown || e.kind == Kind::KeyUp) {
            const bool down = e.kind == Kind::KeyDown;
            // keys_ is updated before the target is chosen, even for an event that is then
            // dropped, so GetKeyState keeps in step with the keyboard.
            const bool was_down = keys_[e.vk];
            keys_[e.vk] = down;
            const HWND target = KeyTarget();
            if (target == nullptr) continue;
            // With Alt held, keys are system keys (menu shortcuts).
            const bool system_key = keys_[VK_MENU] || e.vk == VK_MENU;
            msg.hwnd = target;
            msg.message = down ? (system_key ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system_key ? WM_SYSKEYUP : WM_KEYUP);
            msg.wParam = e.vk;
            DWORD flags = 1;  // repeat count
            // Bit 30 holds the previous key state and bit 31 the transition. A key pressed again
            // while held gives 0x40000001; its release gives 0xC0000001, which is negative as an
            // int32 and sign-extended into LPARAM.
            if (was_down) flags |= 1u << 30;
            if (!down) flags |= 1u << 31;
            msg.lParam = static_cast<LPARAM>(static_cast<std::int32_t>(flags));
            return true;
        }
        // The button state changes before the target is chosen, so it is kept even when no window
        // takes the event.
        if (e.kind == Kind::ButtonDown) keys_[VK_LBUTTON] = true;
        if (e.kind == Kind::ButtonUp) keys_[VK_LBUTTON] = false;
        HWND target = MouseTarget(e.pt);
        if (target == nullptr) continue;
        // Activation on click happens only without capture. WM_ACTIVATE handlers may hide or
        // disable the clicked window, so it is checked again and the click dropped if it can no
        // longer take input.
        if (e.kind == Kind::ButtonDown && capture_ == nullptr) {
            // A click on an inactive window activates it first.
            const HWND top = TopLevelOf(windows_, target);
            if (top != active_) {
                ActivateWindow(top, WA_CLICKACTIVE, true);
                if (!TakesInput(windows_, target)) continue;
            }
        }
        const POINT origin = ClientOrigin(target);
        msg.hwnd = target;
        msg.message = e.kind == Kind::Move ? WM_MOUSEMOVE : e.kind == Kind::ButtonDown ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        msg.wParam = MouseKeyFlags();
        // Coordinates are made relative to the target's client origin.
        msg.lParam = MAKELPARAM(e.pt.x - origin.x, e.pt.y - origin.y);
        return true;
    }
    return false;
}

HWND Input::SetCapture(HWND hwnd) {
    // SetCapture(nullptr) acts as ReleaseCapture and still returns the old capture.
    if (hwnd == nullptr) {
        const HWND old = capture_;
        ReleaseCapture();
        return old;
    }
    // An unknown window leaves the capture as it is and returns nullptr.
    if (windows_.Find(hwnd) == nullptr) return nullptr;
    const HWND old = capture_;
    if (old == hwnd) return old;
    // capture_ changes before the old holder is told, so its WM_CAPTURECHANGED handler already
    // sees the new capture; lParam names the new holder.
    capture_ = hwnd;
    if (old != nullptr && windows_.Find(old) != nullptr)
        Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

bool Input::ReleaseCapture() {
    const HWND old = capture_;
    // Holding nothing is still success; the old holder gets WM_CAPTURECHANGED with lParam 0 only
    // if it still exists.
    if (old == nullptr) return true;
    capture_ = nullptr;
    if (windows_.Find(old) != nullptr) Send(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND Input::SetFocus(HWND hwnd) {
    // An unknown window changes nothing and returns nullptr; nullptr itself clears the focus.
    if (hwnd != nullptr && windows_.Find(hwnd) == nullptr) return nullptr;
    const HWND previous = focus_;
    if (hwnd == focus_) return previous;
    if (hwnd != nullptr) {
        // Focusing a window inside another top-level window activates that window first, without
        // letting activation move the focus itself.
        const HWND top = TopLevelOf(windows_, hwnd);
        if (top != active_) ActivateWindow(top, WA_ACTIVE, false);
    }
    // WM_ACTIVATE handlers may already have moved the focus, so focus_ is read again and the
    // messages below start from that state, while the caller still gets the focus held on entry.
    const HWND old = focus_;
    if (hwnd == old) return previous;
    focus_ = hwnd;
    if (old != nullptr && windows_.Find(old) != nullptr) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // focus_ == hwnd is checked again because the WM_KILLFOCUS handler may have moved the focus
    // elsewhere.
    if (hwnd != nullptr && focus_ == hwnd) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return previous;
}

// A child handle activates its top-level window.
HWND Input::Activate(HWND top_level) { return ActivateWindow(TopLevelOf(windows_, top_level), WA_ACTIVE, true); }

HWND Input::ActivateWindow(HWND top, WPARAM state, bool focus_it) {
    const HWND old = active_;
    if (top == old) return old;
    active_ = top;
    if (top != nullptr) {
        // Moves the newly active window to the front of front_, removing any earlier entry so it
        // appears once.
        front_.erase(std::remove(front_.begin(), front_.end(), top), front_.end());
        front_.insert(front_.begin(), top);
    }
    if (old != nullptr && windows_.Find(old) != nullptr)
        Send(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
    // The new window is told only if the old window's handler did not activate another one
    // meanwhile; in each message lParam names the other window.
    if (top != nullptr && active_ == top) Send(top, WM_ACTIVATE, state, reinterpret_cast<LPARAM>(old));
    // The keyboard goes with the active window.
    if (focus_it && active_ == top && (focus_ == nullptr || TopLevelOf(windows_, focus_) != top)) SetFocus(top);
    return old;
}

void Input::ActivateNext(HWND leaving) {
    // A candidate is an existing, visible, enabled, not minimized top-level window other than the
    // one leaving.
    const auto eligible = [&](HWND h) {
        const Window* w = windows_.Find(h);
        return h != leaving && w != nullptr && w->parent == nullptr && w->visible && w->enabled && !IsMinimized(*w);
    };
    const Window* gone = windows_.Find(leaving);
    // The owner of the leaving window comes first, then the frontmost candidate; with none, no
    // window is active and nothing has focus.
    if (gone != nullptr && gone->owner != nullptr && eligible(gone->owner)) {
        ActivateWindow(gone->owner, WA_ACTIVE, true);
        return;
    }
    for (HWND h : FrontToBack()) {
        if (eligible(h)) {
            ActivateWindow(h, WA_ACTIVE, true);
            return;
        }
    }
    ActivateWindow(nullptr, WA_ACTIVE, false);
    SetFocus(nullptr);
}

std::vector<HWND> Input::FrontToBack() const {
    std::vector<HWND> order;
    // Windows brought forward come first, skipping handles the table no longer holds; child
    // windows are left out below, and no top-level window is added twice.
    for (HWND h : front_)
        if (windows_.Find(h) != nullptr) order.push_back(h);
    const std::vector<HWND> all = windows_.All();
    // The rest lie behind, newer ones in front of older ones.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const Window* w = windows_.Find(*it);
        if (w->parent == nullptr && std::find(order.begin(), order.end(), *it) == order.end()) order.push_back(*it);
    }
    return order;
}

HWND Input::WindowFromPoint(POINT screen) const {
    for (HWND h : FrontToBack()) {
        const Window* w = windows_.Find(h);
        // Top-level windows need only be visible and not minimized to be found; enabled is checked
        // for children in DeepestAt. Their rects are in screen coordinates, so the point is made
        // relative to the window: screen (150,120) over a window at (100,100) becomes (50,20).
        if (!w->visible || IsMinimized(*w) || !Contains(w->rect, screen.x, screen.y)) continue;
        return DeepestAt(windows_, h, POINT{screen.x - w->rect.left, screen.y - w->rect.top});
    }
    return nullptr;
}

POINT Input::ClientOrigin(HWND hwnd) const {
    POINT origin;
    for (const Window* w = windows_.Find(hwnd); w != nullptr; w = windows_.Find(w->parent)) {
        origin.x += w->rect.left;
        origin.y += w->rect.top;
    }
    return origin;
}

void Input::ShowStateChanged(HWND hwnd, int command) {
    const Window* w = windows_.Find(hwnd);
    if (w == nullptr) return;
    const bool hidden = command == SW_HIDE;
    if (hidden || IsMinimized(*w)) {
        // A capture inside a window that goes away is cancelled: WM_CANCELMODE first, then a
        // release only if the handler left the capture inside hwnd.
        if (capture_ != nullptr && IsWithin(windows_, capture_, hwnd)) Send(capture_, WM_CANCELMODE, 0, 0);
        if (capture_ != nullptr && IsWithin(windows_, capture_, hwnd)) ReleaseCapture();
    }
    // A hidden child takes the focus away from itself and its descendants; children never change
    // activation.
    if (w->parent != nullptr) {
        if (hidden && focus_ != nullptr && IsWithin(windows_, focus_, hwnd)) SetFocus(nullptr);
        return;
    }
    // Uses the show state the table already holds, as this runs after ShowWindow.
    if (hidden || IsMinimized(*w)) {
        if (active_ == hwnd) ActivateNext(hwnd);
        return;
    }
    // Only these commands activate; other show commands leave activation as it is.
    if (command == SW_SHOWNORMAL || command == SW_SHOW || command == SW_SHOWMAXIMIZED || command == SW_RESTORE)
        ActivateWindow(hwnd, WA_ACTIVE, true);
}

void Input::WindowDisabling(HWND hwnd) {
    // Nothing happens unless the capture lies in hwnd; after WM_CANCELMODE the capture is checked
    // again, as the handler may have released or moved it.
    if (capture_ == nullptr || !IsWithin(windows_, capture_, hwnd)) return;
    Send(capture_, WM_CANCELMODE, 0, 0);
    if (capture_ != nullptr && IsWithin(windows_, capture_, hwnd)) ReleaseCapture();
}

void Input::WindowDestroyed(HWND hwnd) {
    // Called once the window has left the table: nothing more is sent to it.
    if (capture_ == hwnd) capture_ = nullptr;
    if (focus_ == hwnd) focus_ = nullptr;
    front_.erase(std::remove(front_.begin(), front_.end(), hwnd), front_.end());
    // active_ is cleared before ActivateNext so the next window's WM_ACTIVATE names no old window;
    // the owner step is skipped because the destroyed window is no longer in the table.
    if (active_ == hwnd) {
        active_ = nullptr;
        ActivateNext(hwnd);
    }
}

LRESULT Input::Send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // A vanished window sets ERROR_INVALID_WINDOW_HANDLE as the last error and yields 0 instead of
    // running a procedure.
    const Window* w = windows_.Find(hwnd);
    if (w == nullptr) {
        last_error_.Set(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return w->proc(hwnd, message, wparam, lparam);
}

}  // namespace win
