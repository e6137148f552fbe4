#pragma once
// Mouse and keyboard input of the emulated Windows: the pointer, the keys,
// mouse capture, the keyboard focus and the active window.
//
// The host (or the operator) hands over raw events in the order they
// happen. Each becomes a message only when the thread takes it from its
// queue, so the window it goes to is decided by the capture, focus and
// enabled state at that moment, as on the desktop: a capture taken while a
// button press is handled already holds for the moves behind it.

#include "platform/win/types.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace win {

class LastError;
class WindowTable;

class Input {
public:
    // Input goes to the windows of `windows`; a message for a window that
    // is gone leaves its error in `last_error`.
    Input(const WindowTable& windows, LastError& last_error) : windows_(windows), last_error_(last_error) {}

    // ---- Raw events from the host. Screen coordinates.
    void MoveMouse(POINT screen);
    void PressButton();
    void ReleaseButton();
    void PressKey(UINT vk);
    void ReleaseKey(UINT vk);

    // The next raw event as a message for its window; false when none is
    // left. Events that no window may take (over a disabled window, keys
    // with nothing focused) are dropped on the way.
    bool TakeMessage(MSG& msg, DWORD time);

    // ---- State, as the Windows calls see it.
    // The key state as of the last input message taken (GetKeyState), and
    // as the keyboard holds it now (GetAsyncKeyState).
    bool KeyIsDown(UINT vk) const;
    bool KeyIsDownNow(UINT vk) const;

    HWND Capture() const { return capture_; }
    HWND SetCapture(HWND hwnd);
    bool ReleaseCapture();
    HWND Focus() const { return focus_; }
    HWND SetFocus(HWND hwnd);
    HWND Active() const { return active_; }
    HWND Activate(HWND top_level);

    // The deepest visible window at a screen point: top-level windows in
    // front-to-back order, then their enabled children, later ones on top.
    HWND WindowFromPoint(POINT screen) const;
    // The screen position of a window's client origin.
    POINT ClientOrigin(HWND hwnd) const;

    // ---- Kept in step with the window table.
    // After ShowWindow: showing a top-level window activates it; hiding
    // or minimising the active one activates the next.
    void ShowStateChanged(HWND hwnd, int command);
    // A window is about to be disabled: a capture it or its children hold
    // is cancelled, as a disabled control takes no more input.
    void WindowDisabling(HWND hwnd);
    void WindowDestroyed(HWND hwnd);

    // Top-level windows, frontmost first.
    std::vector<HWND> FrontToBack() const;

private:
    enum class Kind { Move, ButtonDown, ButtonUp, KeyDown, KeyUp };
    struct RawEvent {
        Kind kind;
        POINT pt;
        UINT vk = 0;
    };

    HWND MouseTarget(POINT screen) const;
    HWND KeyTarget() const;
    WPARAM MouseKeyFlags() const;
    HWND ActivateWindow(HWND top, WPARAM state, bool focus_it);
    void ActivateNext(HWND leaving);
    // Runs the window's procedure at once, as SendMessage does.
    LRESULT Send(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    const WindowTable& windows_;
    LastError& last_error_;
    std::deque<RawEvent> raw_;
    POINT cursor_;  // where the host has put the pointer
    bool keys_now_[256] = {};
    bool keys_[256] = {};
    HWND capture_ = nullptr;
    HWND focus_ = nullptr;
    HWND active_ = nullptr;
    std::vector<HWND> front_;  // top-level windows brought to the front, frontmost first
};

}  // namespace win

inline int GET_X_LPARAM(LPARAM lp) { return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp))); }
inline int GET_Y_LPARAM(LPARAM lp) { return static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp))); }

// Mouse message key flags.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

// WM_ACTIVATE states.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// Virtual keys.
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_F4 = 0x73;
