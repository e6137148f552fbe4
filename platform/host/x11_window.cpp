/*
 * Describes a window to the window manager through Xlib properties and EWMH client messages, and
 * reads back properties the manager writes. The setters replace or merge a property with
 * XChangeProperty and leave flushing to the caller. raise, leave_size_states and
 * request_frame_extents send messages to the root window and flush themselves. The readers share
 * one pattern: XGetWindowProperty, a check of the returned type, format and count, then XFree of
 * the data. request_frame_extents polls frame_extents until the manager's answer appears or the
 * time runs out.
 */
#include "platform/host/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <thread>

namespace host::x11 {
namespace {

// With only_if_exists False the server creates the atom when no client has used the name yet.
Atom atom(::Display* display, const char* name) { return XInternAtom(display, name, False); }

// The Motif window manager hints, as every manager reads them.
constexpr unsigned long kHintsFunctions = 1L << 0;
// These bits fill the first three longs written by set_buttons: the flags saying which fields
// count, the allowed functions, and the decorations.
constexpr unsigned long kHintsDecorations = 1L << 1;
constexpr unsigned long kFuncResize = 1L << 1;
constexpr unsigned long kFuncMove = 1L << 2;
constexpr unsigned long kFuncMinimize = 1L << 3;
constexpr unsigned long kFuncMaximize = 1L << 4;
constexpr unsigned long kFuncClose = 1L << 5;
constexpr unsigned long kDecorBorder = 1L << 1;
constexpr unsigned long kDecorTitle = 1L << 3;
constexpr unsigned long kDecorMenu = 1L << 4;
constexpr unsigned long kDecorMinimize = 1L << 5;

// EWMH requests reach the manager as client messages sent to the root window with the substructure
// masks; the window field names the window concerned.
void send_to_root(::Display* display, ::Window window, Atom type, long a, long b, long c) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = a;
    e.xclient.data.l[1] = b;
    e.xclient.data.l[2] = c;
    e.xclient.data.l[3] = 1;  // source: a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

}  // namespace

void set_buttons(::Display* display, ::Window window, Buttons buttons, bool maximized) {
    // The flags say that only the functions and decorations fields count; the last two longs stay
    // 0.
    unsigned long hints[5] = {kHintsFunctions | kHintsDecorations, 0, 0, 0, 0};
    // For a main window that is not maximised, functions = 4 | 8 | 32 = 44 and decorations = 2 | 8
    // | 16 | 32 = 58.
    if (buttons == Buttons::minimize_close) {
        hints[1] = kFuncMove | kFuncMinimize | kFuncClose;
        hints[2] = kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimize;
    } else {
        hints[1] = kFuncMove | kFuncClose;
        hints[2] = kDecorBorder | kDecorTitle | kDecorMenu;
    }
    // Only functions are added here; the decorations never gain a maximise button.
    if (maximized) hints[1] |= kFuncResize | kFuncMaximize;
    const Atom motif = atom(display, "_MOTIF_WM_HINTS");
    // The property's type is the hints atom itself, and with format 32 Xlib reads each element
    // from a long.
    XChangeProperty(display, window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}

void set_icons(::Display* display, ::Window window, const std::vector<IconImage>& images) {
    // Width, height, then ARGB pixels, each a CARDINAL: a long to Xlib.
    std::vector<unsigned long> data;
    // Every usable image is appended to one array as width, height, then its pixels, so a 16x16
    // image adds 2 + 256 = 258 elements.
    for (const IconImage& image : images) {
        // An image without pixels or with a side below 1 is skipped rather than written as an
        // empty entry.
        if (image.bgra == nullptr || image.width <= 0 || image.height <= 0) continue;
        data.push_back(static_cast<unsigned long>(image.width));
        data.push_back(static_cast<unsigned long>(image.height));
        for (int y = 0; y < image.height; ++y) {
            // stride is in bytes, so rows may be padded; each pixel takes 4 bytes.
            const std::uint8_t* p = image.bgra + static_cast<std::size_t>(y) * image.stride;
            // Alpha goes to bits 24 to 31, red to 16, green to 8 and blue to 0, which gives ARGB
            // from BGRA bytes.
            for (int x = 0; x < image.width; ++x, p += 4)
                data.push_back(static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[2]) << 16 |
                               static_cast<unsigned long>(p[1]) << 8 | p[0]);
        }
    }
    // With no usable image the existing property is left as it is.
    if (data.empty()) return;
    XChangeProperty(display, window, atom(display, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// Both properties get the same UTF-8 bytes, typed UTF8_STRING with format 8; the length comes from
// size, so no terminating NUL is sent.
void set_icon_name(::Display* display, ::Window window, const std::string& name) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.c_str());
    const int length = static_cast<int>(name.size());
    XChangeProperty(display, window, atom(display, "_NET_WM_ICON_NAME"), atom(display, "UTF8_STRING"), 8,
                    PropModeReplace, bytes, length);
    XChangeProperty(display, window, XA_WM_ICON_NAME, atom(display, "UTF8_STRING"), 8, PropModeReplace, bytes, length);
}

void leave_group(::Display* display, ::Window window) {
    // With no WM_HINTS on the window there is no group hint to drop.
    XWMHints* hints = XGetWMHints(display, window);
    if (hints == nullptr) return;
    hints->flags &= ~WindowGroupHint;
    XSetWMHints(display, window, hints);
    XFree(hints);
}

void start_iconic(::Display* display, ::Window window) {
    XWMHints* hints = XGetWMHints(display, window);
    // Existing hints are kept and only the state is added; without any, a zeroed struct means
    // StateHint is the only flag set.
    XWMHints fresh{};
    XWMHints* h = hints != nullptr ? hints : &fresh;
    h->flags |= StateHint;
    h->initial_state = IconicState;
    XSetWMHints(display, window, h);
    if (hints != nullptr) XFree(hints);
    // The hidden state as well: some managers (fluxbox) start a window in
    // the states its _NET_WM_STATE names and pass over the WM_HINTS one.
    Atom hidden = atom(display, "_NET_WM_STATE_HIDDEN");
    // Appending keeps the states already listed in the property.
    XChangeProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(&hidden), 1);
    // A user time of 0: do not activate the window when it is mapped.
    unsigned long zero = 0;
    XChangeProperty(display, window, atom(display, "_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&zero), 1);
}

// The wanted states are merged into the current _NET_WM_STATE list, so states already there
// remain.
void set_start_states(::Display* display, ::Window window, StartStates states) {
    std::vector<Atom> wanted;
    if (states.skip_taskbar) {
        wanted.push_back(atom(display, "_NET_WM_STATE_SKIP_TASKBAR"));
        wanted.push_back(atom(display, "_NET_WM_STATE_SKIP_PAGER"));
    }
    if (states.modal) wanted.push_back(atom(display, "_NET_WM_STATE_MODAL"));
    // What else the window holds stays (SDL's own choices).
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom state = atom(display, "_NET_WM_STATE");
    std::vector<Atom> all;
    if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        all.assign(atoms, atoms + count);
    }
    // A missing property or a failed read leaves the list empty, so only the wanted states are
    // written.
    if (data != nullptr) XFree(data);
    // Atoms already present are not added again, so calling before each showing does not grow the
    // list.
    for (Atom a : wanted)
        if (std::find(all.begin(), all.end(), a) == all.end()) all.push_back(a);
    // Before a window is mapped the client writes the property itself.
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(all.data()),
                    static_cast<int>(all.size()));
}

void make_dialog(::Display* display, ::Window window, ::Window owner) {
    Atom dialog = atom(display, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(display, window, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialog), 1);
    // An owner of 0 sets the dialog type only, with no transient-for hint.
    if (owner != 0) XSetTransientForHint(display, window, owner);
}

void raise(::Display* display, ::Window window) {
    // Sibling none, detail Above.
    send_to_root(display, window, atom(display, "_NET_RESTACK_WINDOW"), 1, 0, Above);
    // The message would otherwise wait in Xlib's output buffer.
    XFlush(display);
}

bool iconic(::Display* display, ::Window window) {
    const Atom state = atom(display, "WM_STATE");
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // WM_STATE is read as its own type, and format 32 data comes back from Xlib as longs; the
    // first is the state. A missing property or any other shape gives false.
    const int status =
        XGetWindowProperty(display, window, state, 0, 2, False, state, &type, &format, &count, &after, &data);
    const bool result = status == Success && data != nullptr && format == 32 && count >= 1 &&
                        reinterpret_cast<const long*>(data)[0] == IconicState;
    if (data != nullptr) XFree(data);
    return result;
}

bool viewable(::Display* display, ::Window window) {
    XWindowAttributes attributes{};
    // A failed query gives false. IsViewable also needs every ancestor to be mapped.
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

int xft_dpi(const char* resources) {
    if (resources == nullptr) return 0;
    static constexpr char kName[] = "Xft.dpi:";
    // Only the first line that starts with the name decides, and an unusable value there gives 0
    // without looking further. For example "Xft.dpi:\t144.5" gives 145, since strtod skips the tab
    // and lround rounds half away from zero.
    for (const char* line = resources; *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        if (std::strncmp(line, kName, sizeof kName - 1) == 0) {
            char* after = nullptr;
            const double value = std::strtod(line + sizeof kName - 1, &after);
            // The number must be followed by the end of the text or by a line end or whitespace,
            // so "96x" gives 0.
            const bool whole_line = after != nullptr && (*after == '\0' || *after == '\n' || *after == ' ' ||
                                                         *after == '\t' || *after == '\r');
            // When no digits follow, strtod returns 0, which fails value > 0.
            if (whole_line && std::isfinite(value) && value > 0 && value < 10000)
                return static_cast<int>(std::lround(value));
            return 0;
        }
        // A last line without a line end ends the scan.
        if (end == nullptr) break;
        line = end + 1;
    }
    return 0;
}

int screen_dpi(::Display* display) {
    // XResourceManagerString holds what xrdb loaded when the connection opened.
    if (const int dpi = xft_dpi(XResourceManagerString(display)); dpi > 0) return dpi;
    const int screen = DefaultScreen(display);
    const int pixels = DisplayWidth(display, screen), millimetres = DisplayWidthMM(display, screen);
    if (pixels <= 0 || millimetres <= 0) return 0;
    // Pixels per inch from the physical width: 1920 pixels on 508 mm give 1920 * 25.4 / 508 = 96.
    return static_cast<int>(std::lround(pixels * 25.4 / millimetres));
}

bool leave_size_states(::Display* display, ::Window window, bool keep_maximized) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, atom(display, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count,
                       &after, &data);
    // A failed read gives false.
    if (data == nullptr) return false;
    const Atom unwanted[3] = {atom(display, "_NET_WM_STATE_FULLSCREEN"), atom(display, "_NET_WM_STATE_MAXIMIZED_VERT"),
                              atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ")};
    bool found = false;
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    // For each state in the list that is also in the unwanted set, one remove request is sent. The
    // return value does not wait for the manager to act on it.
    for (unsigned long i = 0; i < count; ++i)
        for (Atom a : keep_maximized ? std::span(unwanted, 1) : std::span(unwanted))
            if (atoms[i] == a) {
                // 0: remove; 1: a normal application asks.
                send_to_root(display, window, atom(display, "_NET_WM_STATE"), 0, static_cast<long>(a), 0);
                found = true;
            }
    XFree(data);
    // Only flushed when a request was sent.
    if (found) XFlush(display);
    return found;
}

bool frame_extents(::Display* display, ::Window window, FrameExtents& out) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, atom(display, "_NET_FRAME_EXTENTS"), 0, 4, False,
                                          XA_CARDINAL, &type, &format, &count, &after, &data);
    // The four values are, in order, left, right, top and bottom; on any mismatch `out` is left
    // unchanged.
    const bool ok = status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr;
    if (ok) {
        const auto* v = reinterpret_cast<const long*>(data);
        out = FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                           static_cast<int>(v[3])};
    }
    if (data != nullptr) XFree(data);
    return ok;
}

bool request_frame_extents(::Display* display, ::Window window, int timeout_ms, FrameExtents& out) {
    // Only a manager that says it answers is asked.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Up to 4096 atoms of the root's _NET_SUPPORTED list are checked for the request atom.
    XGetWindowProperty(display, DefaultRootWindow(display), atom(display, "_NET_SUPPORTED"), 0, 4096, False, XA_ATOM,
                       &type, &format, &count, &after, &data);
    bool supported = false;
    const Atom request = atom(display, "_NET_REQUEST_FRAME_EXTENTS");
    if (data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) supported = supported || atoms[i] == request;
        XFree(data);
    }
    if (!supported) return false;
    // The request carries no data; the answer is the _NET_FRAME_EXTENTS property the manager sets
    // on the window.
    send_to_root(display, window, request, 0, 0, 0);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The property is checked before the deadline, so even a timeout of 0 or less gets one
        // look after the request. Later looks follow every 5 ms.
        if (frame_extents(display, window, out)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace host::x11
