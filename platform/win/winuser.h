#pragma once
// Window, message, timer, clipboard and time calls of the emulated Windows.

#include "platform/win/error_codes.h"
#include "platform/win/painting.h"
#include "platform/win/types.h"

struct WNDCLASSA {
    WNDPROC lpfnWndProc = nullptr;
    LPCSTR lpszClassName = nullptr;
};

struct CREATESTRUCTA {
    void* lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0, cx = 0, y = 0, x = 0;
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
};

BOOL RegisterClassA(const WNDCLASSA* window_class);
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
// For a top-level window x, y, width and height are its client area on the
// screen; the frame lies around it.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// The window's outer rectangle on the screen (frame included).
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
HWND GetWindow(HWND hwnd, UINT command);
constexpr UINT GW_OWNER = 4;
// The frontmost top-level window, shown or not, when `parent` is nullptr (the
// desktop); child windows keep no order of their own here, so nullptr for
// any other parent.
HWND GetTopWindow(HWND parent);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
// Takes the message it returns, whatever `remove` says: every caller
// passes PM_REMOVE.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exit_code);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

DWORD GetTickCount();
BOOL QueryPerformanceCounter(std::int64_t* count);
void Sleep(DWORD milliseconds);

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

// The screen's size in pixels.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);
// The screen's density in dots per inch; the desktop's layout unit is 96.
UINT GetDpiForSystem();

// Calls `proc` for each top-level window of the thread, in the order they
// were made, until it returns FALSE. The session has one thread.
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
DWORD GetCurrentThreadId();
BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam);

DWORD GetLastError();
void SetLastError(DWORD code);

// number * numerator / denominator, rounded half away from zero.
int MulDiv(int number, int numerator, int denominator);
