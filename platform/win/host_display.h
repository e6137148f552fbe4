#pragma once
// The session's top-level windows as real windows on the host's display,
// and the host's mouse, keyboard and window-manager events as the session's
// input. Installed as the real clock's idle wait: whenever the program has
// nothing left to do, the real windows are brought up to date and the
// thread sleeps on the host's events until the next timer falls due.
//
// Each visible top-level window with a picture gets a real window of its
// client size at its client origin (the host's window manager draws the
// frame): tool windows become utility windows, dialog-framed ones modal
// for their owner. Only the parts of a picture that changed are uploaded.
// Back from the host: pointer and keys in screen coordinates, focus as
// activation, moves as MoveWindow, minimise, restore and close as the
// window's system commands.

#include "platform/host/display.h"
#include "platform/win/types.h"

#include <cstdint>
#include <map>
#include <string>

namespace win {

struct Session;

class HostDisplay {
public:
    // Installs itself as the session's idle wait until it is destroyed.
    HostDisplay(Session& session, host::Display& display);
    ~HostDisplay();
    HostDisplay(const HostDisplay&) = delete;
    HostDisplay& operator=(const HostDisplay&) = delete;

    // Brings the real windows in line with the session's.
    void Sync();
    // Sync, then waits at most `timeout_ms` (-1: as long as it takes) for
    // the host's events and hands over every one that has come.
    void Wait(std::int64_t timeout_ms);
    // Hands over the events that have come, without waiting.
    void Pump();

    // The real window that shows `hwnd`; 0 when there is none.
    host::WindowId RealWindowOf(HWND hwnd) const;

private:
    struct RealWindow {
        host::WindowId id = 0;
        RECT rect;  // the client rectangle the real window was given
        std::string title;
        bool shown = true;
        bool minimized = false;
        bool whole = false;  // the whole picture goes up at the next sync
    };

    void Create(HWND hwnd);
    void Present(HWND hwnd, RealWindow& real);
    void Handle(const host::DisplayEvent& event);
    HWND WindowOf(host::WindowId id) const;

    Session& session_;
    host::Display& display_;
    std::map<HWND, RealWindow> real_;
    // The active window as the host was last told or told us.
    HWND raised_ = nullptr;
};

// The virtual key a host key stands for; 0 for keys the session does not
// know.
UINT VirtualKeyOf(host::Key key, char character);

}  // namespace win
