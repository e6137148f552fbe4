#pragma once
// What an X11 window manager is told about a window before it is mapped,
// beyond what SDL says: which title-bar buttons and actions it offers, every
// image of the icon, the text of the taskbar entry, the state the window
// starts in; and the size of the frame it will draw around the window.

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::x11 {

struct IconImage {
    const std::uint8_t* bgra = nullptr;  // rows top first, blue, green, red, alpha
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
};

enum class Buttons {
    minimize_close,  // a main window: system menu, minimise and close
    close,           // a tool window or a dialog: close only
};

struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// Motif hints: the decorations and the functions the manager may offer.
// No maximise button in either case, and no resizing unless `maximized`:
// a window that starts maximised lets the manager size it over its work
// area, which managers do only for a window they may resize.
void set_buttons(::Display* display, ::Window window, Buttons buttons, bool maximized = false);

// _NET_WM_ICON with every image, so that each place the desktop shows the
// icon (title bar, taskbar, switcher) picks the size it wants.
void set_icons(::Display* display, ::Window window, const std::vector<IconImage>& images);

// The name taskbars and icon lists show (WM_ICON_NAME, _NET_WM_ICON_NAME).
void set_icon_name(::Display* display, ::Window window, const std::string& name);

// A top-level window of its own: out of the group SDL puts all its windows
// in, which managers keep a group's utility windows on top of.
void leave_group(::Display* display, ::Window window);

// Mapped iconic, and not given the focus when it is mapped.
void start_iconic(::Display* display, ::Window window);

// The states a window starts in when it is next mapped. A manager drops
// _NET_WM_STATE when a window is withdrawn, so they are set again before
// every showing, not only the first.
struct StartStates {
    bool skip_taskbar = false;
    bool modal = false;
};
void set_start_states(::Display* display, ::Window window, StartStates states);

// A message box: the dialog type, kept over `owner` and in its group.
void make_dialog(::Display* display, ::Window window, ::Window owner);

// Asks the manager to put the window above the others: a manager may
// ignore a client's own restacking of its window inside the frame.
void raise(::Display* display, ::Window window);

// Whether the manager keeps the window iconic (its WM_STATE says so).
bool iconic(::Display* display, ::Window window);

// Whether the window is viewable: the focus can only be given to one.
bool viewable(::Display* display, ::Window window);

// The density the desktop asks for: the Xft.dpi resource (what GNOME, KDE
// and Xfce set to scale applications), else the screen's pixels per inch
// by its size in millimetres; 0 when neither says.
int screen_dpi(::Display* display);

// Xft.dpi in a resource database's text; 0 when it is not there or unusable.
int xft_dpi(const char* resources);

// Takes the window back out of full screen, and unless `keep_maximized`
// the maximised states, that a manager put it in although it was asked
// not to offer them. True when it was in one.
bool leave_size_states(::Display* display, ::Window window, bool keep_maximized);

// Asks the manager the frame it would give the unmapped window and waits at
// most `timeout_ms` for the answer; false when none comes (no manager, or
// one that does not answer).
bool request_frame_extents(::Display* display, ::Window window, int timeout_ms, FrameExtents& out);

// The frame the manager drew around the mapped window; false when none.
bool frame_extents(::Display* display, ::Window window, FrameExtents& out);

}  // namespace host::x11
