#pragma once
// The real machine's screen: real windows showing pictures the layer above
// composes, and the mouse, keyboard and window-manager events on them.
//
// Backends, one table (display_backends): SDL2 (sdl_display.h) when a
// display is there, and headless (headless_display.h), chosen only when
// named, where the emulated windows live only as pictures.
//
// What a backend leaves out: menus, cursors, resizing by the user (the
// windows are fixed-size; only a window that starts maximised takes the
// size the window manager gives it), more than one mouse button, text
// input methods.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

class DisplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DisplayMetrics {
    int width = 0;
    int height = 0;
    int dpi = 0;  // 0 when the display does not say
};

using WindowId = std::uint32_t;

enum class WindowKind {
    normal,   // an ordinary window with a taskbar entry
    utility,  // a tool window: no taskbar entry
    modal,    // a dialog that blocks its owner
};

struct IconImage {
    const std::uint8_t* bgra = nullptr;  // rows top first, 4 bytes: blue, green, red, alpha
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
};

struct WindowSpec {
    std::string title;
    // Where the window's outer top-left corner goes on the screen (the
    // window manager's frame included), and the client area's size.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Centred on the screen instead, by the outer size the window manager's
    // frame gives it.
    bool centred = false;
    WindowKind kind = WindowKind::normal;
    WindowId owner = 0;      // modal windows: the window it blocks; 0 for none
    bool minimized = false;  // starts minimised and not activated
    // Starts maximised over the work area, at the size the window manager
    // gives it (told by a `resized` event).
    bool maximized = false;
    // Every image of the window's icon; the pixels are copied.
    std::vector<IconImage> icons;
    // What the taskbar entry reads where the desktop lets the program say;
    // empty: the title.
    std::string taskbar_text;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Keys the program can tell apart. Printable keys come as `character`
// with their unshifted ASCII character (letters lower case).
enum class Key {
    other,
    character,
    tab,
    enter,
    escape,
    space,
    left,
    up,
    right,
    down,
    page_up,
    page_down,
    home,
    end,
    f4,
    alt,
    shift,
    control,
};

enum class EventKind {
    mouse_move,   // x, y in the window's client area
    button_down,  // the left button; x, y as for moves
    button_up,
    key_down,  // `pressed`, `character`; repeats come as more downs
    key_up,
    focus_gained,  // the window got the keyboard focus
    moved,         // x, y: the outer top-left corner's new place on the screen
    resized,       // x, y: the client area's new width and height; its picture is lost
    minimized,
    restored,
    close,    // the user asked the window to close
    repaint,  // the window lost its picture: present all of it again
};

struct DisplayEvent {
    EventKind kind = EventKind::mouse_move;
    WindowId window = 0;
    int x = 0;
    int y = 0;
    Key pressed = Key::other;
    char character = 0;
};

class Display {
public:
    virtual ~Display() = default;

    virtual DisplayMetrics metrics() const = 0;
    // Whether anybody can see the windows.
    virtual bool shows_windows() const { return true; }

    // Makes a real window, shown at once; its picture is black until the
    // first present.
    virtual WindowId create_window(const WindowSpec& spec) = 0;
    virtual void destroy_window(WindowId window) = 0;
    virtual void set_title(WindowId window, const std::string& title) = 0;
    // The outer top-left corner to x, y.
    virtual void move_window(WindowId window, int x, int y) = 0;
    virtual void resize_window(WindowId window, int width, int height) = 0;
    virtual void show_window(WindowId window) = 0;
    virtual void hide_window(WindowId window) = 0;
    virtual void minimize_window(WindowId window) = 0;
    virtual void restore_window(WindowId window) = 0;
    // In front of the others, with the keyboard focus.
    virtual void raise_window(WindowId window) = 0;

    // Shows the `changed` parts of a picture of the whole client area. Rows
    // top first, `stride` bytes each, 4 bytes per pixel: blue, green, red,
    // unused.
    virtual void present(WindowId window, const std::uint8_t* bgrx, int width, int height, std::size_t stride,
                         const std::vector<PixelRect>& changed) = 0;

    // The next event, waiting at most `timeout_ms` for one (-1: as long as
    // it takes, 0: not at all). False when none came.
    virtual bool wait_event(std::int64_t timeout_ms, DisplayEvent& out) = 0;
};

struct DisplayBackend {
    const char* name;
    // Whether it can be chosen when the user names none: false for a
    // backend that must be named.
    bool (*available)();
    // Throws DisplayError when it cannot start.
    std::unique_ptr<Display> (*create)();
};

// The exit status of a program whose display went away under it (the X
// server or the Wayland compositor ended): not a failed start, not a close.
constexpr int kDisplayLostStatus = 3;

// Says on standard error that the display went away, and why, then ends
// the process at once with kDisplayLostStatus. Nothing can be shown or
// asked any more; the photos already taken are complete files.
[[noreturn]] void display_lost(const char* why);

// Every backend, in the order the default tries them.
const std::vector<DisplayBackend>& display_backends();

// The display a setting names ("sdl", "headless"), or by default ("") the
// first available backend that starts (SDL when DISPLAY or
// WAYLAND_DISPLAY is set and SDL video starts on it); nullptr when none
// does. Throws DisplayError for a name no backend has or when the named
// one cannot start.
std::unique_ptr<Display> open_display(const std::string& setting);

}  // namespace host
