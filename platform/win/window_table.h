#pragma once
// The session's windows: the registered classes and every live window, in
// creation order.

#include "platform/win/dib.h"
#include "platform/win/types.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace win {

struct Window {
    HWND handle = nullptr;
    WNDPROC proc = nullptr;
    std::string class_name;
    std::string text;
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = nullptr;  // children only
    HWND owner = nullptr;   // top-level windows only
    RECT rect;              // in the parent's client area, or on the screen
    bool visible = false;
    bool enabled = true;
    bool needs_paint = false;
    // Top-level windows: the part of the client area that needs repainting
    // (a few rectangles, see AddInvalidRect), the client area's picture as
    // last painted, and what changed in it since the host last looked.
    std::vector<RECT> invalid;
    Dib surface;
    std::vector<RECT> presented;
    // Maximised top-level windows fill the screen; this is where they go
    // back to.
    bool maximized = false;
    RECT restore_rect;
    // The icon the title bar shows (32 bits, the fourth byte alpha).
    Dib small_icon;
    LONG_PTR user_data = 0;
    int show_state = SW_HIDE;
};

class WindowTable {
public:
    BOOL RegisterClass(const std::string& name, WNDPROC proc);
    WNDPROC ClassProc(const std::string& name) const;

    HWND Add(Window window);
    Window* Find(HWND handle);
    const Window* Find(HWND handle) const;
    void Remove(HWND handle);
    // Every live window in creation order.
    std::vector<HWND> All() const;
    std::vector<HWND> Children(HWND parent) const;
    std::vector<HWND> Owned(HWND owner) const;

private:
    std::map<std::string, WNDPROC> classes_;
    std::unordered_map<HWND, Window> windows_;
    std::vector<HWND> order_;
    std::uintptr_t next_handle_ = 0x10010;
};

}  // namespace win
