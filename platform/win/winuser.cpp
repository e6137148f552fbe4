/*
 * Implements the user-interface calls of the emulated Windows on the current session: windows in
 * its window table, timers in its timer table, posted messages in its queue and pump, and the
 * clipboard, clock, options and last error in their parts of it. A sent message calls the window's
 * procedure at once, and a procedure may destroy windows, the one it handles included, so after
 * each send the code looks the window up again instead of keeping its pointer. Failures record a
 * code in the session's last error.
 */
#include "platform/win/winuser.h"

#include "platform/win/frame.h"
#include "platform/win/input.h"
#include "platform/win/gdi.h"
#include "platform/win/input_calls.h"
#include "platform/win/session.h"
#include "platform/win/clipboard.h"
#include "platform/win/clock.h"
#include "platform/win/last_error.h"
#include "platform/win/message_pump.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_options.h"
#include "platform/win/timer_table.h"
#include "platform/win/window_table.h"

#include <algorithm>

namespace {

win::Session& Sys() { return win::CurrentSession(); }

win::Window* Find(HWND hwnd) { return Sys().windows.Find(hwnd); }

void DestroyTree(HWND hwnd) {
    win::Session& sys = Sys();
    // Owned windows and children go first, as Windows does it.
    for (HWND owned : sys.windows.Owned(hwnd)) DestroyTree(owned);
    // A WM_DESTROY handler of an owned window may already have destroyed this one.
    if (Find(hwnd) == nullptr) return;
    // WM_DESTROY goes out while the children still exist, so its handler can still reach them.
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : sys.windows.Children(hwnd)) DestroyTree(child);
    sys.timers.KillAllOf(hwnd);
    if (sys.clipboard.IsOpenBy(hwnd)) sys.clipboard.Close();
    sys.windows.Remove(hwnd);
    sys.input.WindowDestroyed(hwnd);
}

}  // namespace

// Registering a name again replaces its procedure; an empty name or a null procedure is refused.
BOOL RegisterClassA(const WNDCLASSA* window_class) {
    if (window_class == nullptr || window_class->lpszClassName == nullptr) return FALSE;
    return Sys().windows.RegisterClass(window_class->lpszClassName, window_class->lpfnWndProc);
}

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU, HINSTANCE, void* param) {
    win::Session& sys = Sys();
    const WNDPROC proc = class_name != nullptr ? sys.windows.ClassProc(class_name) : nullptr;
    if (proc == nullptr) {
        sys.last_error.Set(1407);  // the class does not exist
        return nullptr;
    }
    if (parent != nullptr && Find(parent) == nullptr) {
        sys.last_error.Set(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if ((style & WS_CHILD) && parent == nullptr) {
        sys.last_error.Set(1406);  // a child window needs a parent
        return nullptr;
    }
    win::Window w;
    w.proc = proc;
    w.class_name = class_name;
    w.text = window_name != nullptr ? window_name : "";
    // WS_VISIBLE is held back and applied by ShowWindow once WM_CREATE has succeeded, so a refused
    // window is never shown and WM_SHOWWINDOW comes after WM_CREATE.
    w.style = style & ~WS_VISIBLE;
    w.ex_style = ex_style;
    if (style & WS_CHILD) {
        w.parent = parent;
    } else if (parent != nullptr) {
        // A top-level window's "parent" is its owner: always a top-level window.
        HWND owner = parent;
        // Climbs the parent chain to the first window without a parent; a handle no longer in the
        // table ends the climb there.
        while (const win::Window* p = Find(owner)) {
            if (p->parent == nullptr) break;
            owner = p->parent;
        }
        w.owner = owner;
    }
    // Negative sizes become zero: width -20 at x 50 gives left and right both 50.
    w.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    const HWND hwnd = sys.windows.Add(std::move(w));
    CREATESTRUCTA cs;
    cs.lpCreateParams = param;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    // A procedure answering WM_CREATE with -1 refuses the window: it is destroyed again, receiving
    // WM_DESTROY, and the caller gets null.
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyTree(hwnd);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    if (Find(hwnd) == nullptr) return FALSE;
    DestroyTree(hwnd);
    return TRUE;
}

// Components may outlive the session that made their windows: once it has
// ended, no handle is a window.
BOOL IsWindow(HWND hwnd) { return win::HasCurrentSession() && Find(hwnd) != nullptr ? TRUE : FALSE; }

namespace {

// Tells a window that its client rectangle moved or changed size.
void NotifyPlacement(HWND hwnd, const RECT& before) {
    const win::Window* w = Find(hwnd);
    if (w == nullptr) return;
    const RECT r = w->rect;
    // WM_MOVE goes out only when the top-left corner moved and WM_SIZE only when width or height
    // changed: {0,0,100,50} becoming {10,0,110,50} sends WM_MOVE with (10, 0) and no WM_SIZE.
    // MAKELPARAM keeps 16 bits of each value.
    if (r.left != before.left || r.top != before.top) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    // The WM_MOVE handler may have destroyed the window.
    if (Find(hwnd) != nullptr &&
        (r.right - r.left != before.right - before.left || r.bottom - r.top != before.bottom - before.top))
        SendMessageA(hwnd, WM_SIZE, 0, MAKELPARAM(r.right - r.left, r.bottom - r.top));
}

bool IsMinimizeCommand(int command) {
    return command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE;
}

// Maximising fills the screen with the window, frame included; restoring
// puts it back where it was.
void Place(HWND hwnd, int command) {
    win::Window* w = Find(hwnd);
    // Children and unknown handles are left as they are and get no placement messages.
    if (w == nullptr || w->parent != nullptr) return;
    const RECT before = w->rect;
    if (command == SW_SHOWMAXIMIZED && !w->maximized) {
        const win::Session& sys = Sys();
        const win::FrameMetrics m = win::FrameOf(w->style, w->ex_style);
        w->restore_rect = w->rect;
        w->maximized = true;
        // The client rectangle is inset by the frame's metrics, so with m = {4, 30, 4, 4} on a
        // 1024 by 768 screen it becomes {4, 30, 1020, 764}.
        w->rect = RECT{m.left, m.top, sys.options.screen_width - m.right, sys.options.screen_height - m.bottom};
    } else if ((command == SW_SHOWNORMAL || (command == SW_RESTORE && !IsMinimizeCommand(w->show_state))) &&
               w->maximized) {
        // SW_RESTORE leaves the maximised state alone while the window is minimised, so
        // un-minimising a maximised window keeps it maximised.
        w->maximized = false;
        w->rect = w->restore_rect;
    }
    NotifyPlacement(hwnd, before);
}

}  // namespace

// Returns whether the window was visible before. Place may send WM_MOVE and WM_SIZE, hence the
// second lookup.
BOOL ShowWindow(HWND hwnd, int command) {
    win::Window* w = Find(hwnd);
    if (w == nullptr) return FALSE;
    const BOOL was_visible = w->visible ? TRUE : FALSE;
    const bool show = command != SW_HIDE;
    Place(hwnd, command);
    if ((w = Find(hwnd)) == nullptr) return was_visible;
    // Restoring a minimised window brings back the state it had before.
    if (command == SW_RESTORE && IsMinimizeCommand(w->show_state))
        w->show_state = w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    else
        w->show_state = command;
    // Only a change of visibility sends WM_SHOWWINDOW; showing also invalidates the whole client
    // area so that it gets painted.
    if (show != w->visible) {
        w->visible = show;
        if (show) {
            w->style |= WS_VISIBLE;
            InvalidateRect(hwnd, nullptr, FALSE);
        } else {
            w->style &= ~WS_VISIBLE;
        }
        SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    // Input hears of every show command, even one that changed nothing, unless a handler destroyed
    // the window.
    if (Find(hwnd) != nullptr) Sys().input.ShowStateChanged(hwnd, command);
    return was_visible;
}

BOOL IsIconic(HWND hwnd) {
    const win::Window* w = Find(hwnd);
    // Minimised means the last show command stored was one of the minimising ones.
    return w != nullptr && IsMinimizeCommand(w->show_state) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    const win::Window* w = Find(hwnd);
    return w != nullptr && w->maximized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    // Visible only when it and all its parents are.
    for (const win::Window* w = Find(hwnd); w != nullptr; w = Find(w->parent)) {
        // A parent handle that is no longer a window ends the loop, and the answer is FALSE.
        if (!w->visible) return FALSE;
        if (w->parent == nullptr) return TRUE;
    }
    return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    win::Window* w = Find(hwnd);
    if (w == nullptr) return FALSE;
    // Returns whether the window was disabled before; WM_ENABLE is sent only when the state
    // changes.
    const BOOL was_disabled = w->enabled ? FALSE : TRUE;
    if (w->enabled != (enable != FALSE)) {
        if (!enable) {
            // Input is told before the window turns disabled and may destroy it meanwhile.
            Sys().input.WindowDisabling(hwnd);
            if ((w = Find(hwnd)) == nullptr) return was_disabled;
        }
        w->enabled = enable != FALSE;
        SendMessageA(hwnd, WM_ENABLE, enable, 0);
    }
    return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    const win::Window* w = Find(hwnd);
    return w != nullptr && w->enabled ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    win::Window* w = Find(hwnd);
    if (w == nullptr) return FALSE;
    w->text = text != nullptr ? text : "";
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    win::Window* w = Find(hwnd);
    if (w == nullptr) return FALSE;
    const RECT before = w->rect;
    // The rectangle is in the parent's client area for children and on the screen for top-level
    // windows; negative sizes become zero.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (repaint) InvalidateRect(hwnd, nullptr, FALSE);
    // Children are told too; they only follow what their owner asked for.
    NotifyPlacement(hwnd, before);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    const win::Window* w = Find(hwnd);
    if (w == nullptr || rect == nullptr) return FALSE;
    if (w->parent == nullptr) {
        *rect = win::OuterRect(*w);
        return TRUE;
    }
    // A child's rectangle on the screen.
    POINT origin;
    // The origin starts at (0, 0), so this gives the screen position of the child's client corner.
    ClientToScreen(hwnd, &origin);
    *rect =
        RECT{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left), origin.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    const win::Window* w = Find(hwnd);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

HWND GetWindow(HWND hwnd, UINT command) {
    const win::Window* w = Find(hwnd);
    // Only GW_OWNER is answered; children have no owner and give null.
    if (w == nullptr || command != GW_OWNER) return nullptr;
    return w->owner;
}

HWND GetTopWindow(HWND parent) {
    // Only the desktop's top window is known: the front of input's front-to-back order.
    if (parent != nullptr) return nullptr;
    const std::vector<HWND> order = win::CurrentSession().input.FrontToBack();
    return order.empty() ? nullptr : order.front();
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    win::Window* w = Find(hwnd);
    // Only GWLP_USERDATA is stored; other indexes change nothing and give 0. The previous value is
    // returned.
    if (w == nullptr || index != GWLP_USERDATA) return 0;
    const LONG_PTR old = w->user_data;
    w->user_data = value;
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    const win::Window* w = Find(hwnd);
    return w != nullptr && index == GWLP_USERDATA ? w->user_data : 0;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    win::Window* w = Find(hwnd);
    if (w == nullptr) {
        Sys().last_error.Set(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The procedure runs on the caller's stack and its answer is returned as it is.
    return w->proc(hwnd, message, wparam, lparam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    win::Session& sys = Sys();
    // A null window posts a message to the thread.
    if (hwnd != nullptr && Find(hwnd) == nullptr) {
        sys.last_error.Set(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    // The session clock's milliseconds, cut to 32 bits.
    msg.time = static_cast<DWORD>(sys.clock.NowMs());
    sys.queue.Post(msg);
    return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT) {
    MSG m;
    // A null msg still takes the message out of the pump.
    if (!Sys().pump.TakeNext(m)) return FALSE;
    if (msg != nullptr) *msg = m;
    return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    const MSG m = Sys().pump.WaitForNext();
    if (msg != nullptr) *msg = m;
    // WM_QUIT is copied out too; only the return value marks it.
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) { return msg != nullptr ? Sys().pump.Dispatch(*msg) : 0; }

void PostQuitMessage(int exit_code) {
    win::Session& sys = Sys();
    sys.queue.PostQuit(exit_code);
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        // Validates the whole client area, so the window is not asked to paint it again.
        case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 asks the window the keyboard is in to close.
            if (wparam == VK_F4) {
                // Climbs to the top-level window, whose default handling turns SC_CLOSE into
                // WM_CLOSE and then DestroyWindow.
                HWND top = hwnd;
                while (const win::Window* w = Find(top)) {
                    if (w->parent == nullptr) break;
                    top = w->parent;
                }
                SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are masked off before matching.
            switch (wparam & 0xFFF0) {
                case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
                case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
                case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
                case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
                default: break;
            }
            return 0;
        case WM_CANCELMODE:
            // A window in a mode that is cancelled gives up the mouse capture it holds.
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        default: return 0;
    }
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    win::Session& sys = Sys();
    if (hwnd != nullptr && Find(hwnd) == nullptr) {
        sys.last_error.Set(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Windows' timers are keyed by window and id, and setting one again restarts it; a full table
    // gives 0 and ERROR_NO_SYSTEM_RESOURCES.
    const UINT_PTR result = sys.timers.Set(hwnd, id, elapse, proc, sys.clock.NowMs());
    if (result == 0) sys.last_error.Set(ERROR_NO_SYSTEM_RESOURCES);
    return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) { return Sys().timers.Kill(hwnd, id) ? TRUE : FALSE; }

// Cut to 32 bits, so the count wraps.
DWORD GetTickCount() { return static_cast<DWORD>(Sys().clock.NowMs()); }

BOOL QueryPerformanceCounter(std::int64_t* count) {
    if (count == nullptr) return FALSE;
    *count = Sys().clock.NowMicros();
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    win::Clock& clock = Sys().clock;
    clock.PacedWait(clock.PacedStart(clock.NowMicros()), milliseconds);
}

BOOL OpenClipboard(HWND owner) {
    // Refused when the clipboard is already open, with ERROR_ACCESS_DENIED.
    if (!Sys().clipboard.Open(owner)) {
        Sys().last_error.Set(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL CloseClipboard() {
    if (!Sys().clipboard.Close()) {
        Sys().last_error.Set(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    return TRUE;
}

BOOL EmptyClipboard() {
    win::Clipboard& cb = Sys().clipboard;
    if (!cb.IsOpen()) {
        Sys().last_error.Set(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    cb.Empty();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    win::Clipboard& cb = Sys().clipboard;
    // Accepted only while open, and only a CF_BITMAP handle that names a bitmap with a DIB.
    if (!cb.IsOpen() || format != CF_BITMAP ||
        win::emulation::GetDibOfBitmap(reinterpret_cast<HBITMAP>(data)) == nullptr) {
        Sys().last_error.Set(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    cb.SetBitmap(reinterpret_cast<HBITMAP>(data));
    return data;
}

HANDLE GetClipboardData(UINT format) {
    const win::Clipboard& cb = Sys().clipboard;
    if (!cb.IsOpen()) {
        Sys().last_error.Set(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // Only the bitmap format is handed out.
    if (format == CF_BITMAP) return reinterpret_cast<HANDLE>(cb.Bitmap());
    return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    const win::Clipboard& cb = Sys().clipboard;
    // Answers without the clipboard being open.
    if (format == CF_BITMAP) return cb.Bitmap() != nullptr ? TRUE : FALSE;
    if (format == CF_TEXT) return cb.HasText() ? TRUE : FALSE;
    return FALSE;
}

int GetSystemMetrics(int index) {
    const win::SystemOptions& options = Sys().options;
    switch (index) {
        case SM_CXSCREEN: return options.screen_width;
        case SM_CYSCREEN: return options.screen_height;
        // Every other index gives 0.
        default: return 0;
    }
}

UINT GetDpiForSystem() { return static_cast<UINT>(Sys().options.dpi); }

// The one user-interface thread.
constexpr DWORD kThreadId = 1;

DWORD GetCurrentThreadId() { return kThreadId; }

BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam) {
    if (thread_id != kThreadId || proc == nullptr) return FALSE;
    const win::WindowTable& windows = Sys().windows;
    // Walks a copy of the handles, and Find checks each one, so the procedure may destroy windows
    // while it runs.
    for (HWND h : windows.All()) {
        const win::Window* w = windows.Find(h);
        // Only top-level windows are given, in creation order; returning FALSE stops the walk, and
        // the call still returns TRUE.
        if (w != nullptr && w->parent == nullptr && proc(h, lparam) == FALSE) break;
    }
    return TRUE;
}

DWORD GetLastError() { return Sys().last_error.Get(); }
void SetLastError(DWORD code) { Sys().last_error.Set(code); }

int MulDiv(int number, int numerator, int denominator) {
    // A zero denominator gives -1.
    if (denominator == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const std::int64_t half = (denominator < 0 ? -denominator : denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    // The product is taken in 64 bits so it cannot overflow, and the result rounds half away from
    // zero: MulDiv(7, 1, 2) gives (7 + 1) / 2 = 4, MulDiv(-7, 1, 2) gives -4.
    const std::int64_t magnitude = ((product < 0 ? -product : product) + half) /
                                   (denominator < 0 ? -denominator : denominator);
    return static_cast<int>(negative ? -magnitude : magnitude);
}
