/*
 * Holds class procedures by name and live windows by handle, with a vector that keeps the handles
 * in creation order for All, Children and Owned.
 */
#include "platform/win/window_table.h"

#include <algorithm>

namespace win {

BOOL WindowTable::RegisterClass(const std::string& name, WNDPROC proc) {
    if (name.empty() || proc == nullptr) return FALSE;
    classes_[name] = proc;
    return TRUE;
}

WNDPROC WindowTable::ClassProc(const std::string& name) const {
    const auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second;
}

HWND WindowTable::Add(Window window) {
    const HWND handle = reinterpret_cast<HWND>(next_handle_);
    // The counter only grows, so a destroyed window's handle is never handed out again.
    next_handle_ += 4;
    window.handle = handle;
    windows_.emplace(handle, std::move(window));
    order_.push_back(handle);
    return handle;
}

Window* WindowTable::Find(HWND handle) {
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : &it->second;
}

const Window* WindowTable::Find(HWND handle) const {
    const auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : &it->second;
}

void WindowTable::Remove(HWND handle) {
    windows_.erase(handle);
    // Removing keeps the remaining handles in creation order.
    order_.erase(std::remove(order_.begin(), order_.end(), handle), order_.end());
}

std::vector<HWND> WindowTable::All() const { return order_; }

std::vector<HWND> WindowTable::Children(HWND parent) const {
    std::vector<HWND> out;
    for (HWND h : order_)
        if (windows_.at(h).parent == parent) out.push_back(h);
    return out;
}

std::vector<HWND> WindowTable::Owned(HWND owner) const {
    std::vector<HWND> out;
    for (HWND h : order_)
        if (windows_.at(h).owner == owner) out.push_back(h);
    return out;
}

}  // namespace win
