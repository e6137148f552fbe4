#include "platform/host/sdl_display.h"

#include "platform/host/x11_errors.h"
#include "platform/host/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace host {
namespace {

// Blue, green, red, unused bytes are XRGB words on the little-endian
// machines this runs on.
constexpr Uint32 kBgrx = SDL_PIXELFORMAT_XRGB8888;
static_assert(std::endian::native == std::endian::little);

void set_hints() {
    // Ctrl+C and kill end the program as they do headless, rather than
    // becoming an event nobody asked for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A desktop tool: the screen saver and the compositor carry on.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The first click on an inactive window is a click too, as on the
    // desktop the program was made for.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "Fulgrenix");
}

Key key_of(SDL_Keycode code, char& character) {
    character = 0;
    switch (code) {
        case SDLK_TAB: return Key::tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::enter;
        case SDLK_ESCAPE: return Key::escape;
        case SDLK_SPACE: return Key::space;
        case SDLK_LEFT: return Key::left;
        case SDLK_UP: return Key::up;
        case SDLK_RIGHT: return Key::right;
        case SDLK_DOWN: return Key::down;
        case SDLK_PAGEUP: return Key::page_up;
        case SDLK_PAGEDOWN: return Key::page_down;
        case SDLK_HOME: return Key::home;
        case SDLK_END: return Key::end;
        case SDLK_F4: return Key::f4;
        case SDLK_LALT:
        case SDLK_RALT: return Key::alt;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return Key::shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return Key::control;
        default: break;
    }
    if (code > ' ' && code < 0x7F) {
        character = static_cast<char>(code);
        return Key::character;
    }
    return Key::other;
}

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// libwayland writes its own complaints to standard error ("error:
// XDG_RUNTIME_DIR not set in the environment."); a display that cannot be
// reached is told in the program's own words.
void quiet_wayland_log(const char*, va_list) {}

// SDL 2.26 crashes while starting on a compositor that offers no seat (no
// keyboard, no pointer: weston's headless back end). A private connection
// asks first; true when the compositor has a seat or cannot be asked, so
// that SDL itself says what is wrong.
bool wayland_has_seat(std::string& why) {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return true;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::string(interface) == "wl_seat") *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry_add_listener(registry, &listener, &seat);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (answered && !seat) why = "the Wayland compositor offers no keyboard or pointer";
    return !answered || seat;
}

// Starts SDL video on a real display. SDL falls back to drivers that draw
// nowhere when the display cannot be reached; those count only when the
// user names them.
bool start_video(std::string& why) {
    set_hints();
    wl_log_set_handler_client(quiet_wayland_log);
    const bool chosen = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    // With only DISPLAY set, the X server is the display meant: SDL would
    // otherwise try a Wayland compositor first, which may be some other
    // session's.
    if (!chosen && !set("WAYLAND_DISPLAY") && set("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    const std::string asked = chosen ? SDL_getenv("SDL_VIDEODRIVER") : "";
    if ((asked == "wayland" || (!chosen && set("WAYLAND_DISPLAY"))) && !wayland_has_seat(why)) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        why = "no display can be reached";
        return false;
    }
    // Pictures go straight to the window system's framebuffer where it has
    // one. Wayland has none: there SDL's own choice (a renderer's texture)
    // is the only way a window gets a picture.
    if (driver != "wayland") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return true;
}

class SdlDisplay : public Display {
public:
    SdlDisplay() {
        std::string why;
        // A short-lived client leaving just as this one connects makes an
        // X server reset, and refuse connections for a moment: the start
        // is tried again for about half a second before it fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!start_video(why)) {
            if (std::chrono::steady_clock::now() >= deadline) throw DisplayError("cannot open the display: " + why);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        x11_ = std::string(SDL_GetCurrentVideoDriver()) == "x11";
        wayland_ = std::string(SDL_GetCurrentVideoDriver()) == "wayland";
        if (x11_) {
            note_x11_errors();
            end_when_x11_lost();
            x11_dpi_ = read_x11_dpi();
        }
    }

    ~SdlDisplay() override {
        for (auto& [id, window] : windows_) SDL_DestroyWindow(window);
        for (SDL_Window* window : parked_) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    DisplayMetrics metrics() const override {
        DisplayMetrics m;
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(0, &bounds) == 0) {
            m.width = bounds.w;
            m.height = bounds.h;
        }
        float dpi = 0;
        if (x11_dpi_ > 0)
            m.dpi = x11_dpi_;
        else if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0 && std::isfinite(dpi) && dpi > 0)
            m.dpi = static_cast<int>(std::lround(dpi));
        return m;
    }

    WindowId create_window(const WindowSpec& spec) override {
        // Hidden first: the window manager reads what it may offer, the
        // icons and the start state when the window is mapped.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (spec.kind == WindowKind::utility) flags |= SDL_WINDOW_UTILITY | SDL_WINDOW_SKIP_TASKBAR;
        if (spec.kind == WindowKind::modal) flags |= SDL_WINDOW_SKIP_TASKBAR;
        // A manager maximises only a window whose size it may change; the
        // user still cannot resize it, as it offers no such action.
        if (spec.maximized && !spec.minimized) flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED;
        const int width = std::max(1, spec.width), height = std::max(1, spec.height);
        SDL_Window* window = SDL_CreateWindow(spec.title.c_str(), spec.x, spec.y, width, height, flags);
        if (window == nullptr) throw DisplayError(std::string("cannot make a window: ") + SDL_GetError());
        const WindowId id = SDL_GetWindowID(window);
        windows_[id] = window;
        kinds_[id] = spec.kind;
        if ((flags & SDL_WINDOW_MAXIMIZED) != 0) maximized_.insert(id);
        if (spec.kind == WindowKind::modal)
            if (SDL_Window* owner = find(spec.owner)) SDL_SetWindowModalFor(window, owner);
        ::Display* x = nullptr;
        ::Window xwindow = 0;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (x11_ && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
            x = info.info.x11.display;
            xwindow = info.info.x11.window;
            if (socket_ < 0) socket_ = ConnectionNumber(x);
        }
        if (wayland_ && wl_display_ == nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
            info.subsystem == SDL_SYSWM_WAYLAND) {
            wl_display_ = info.info.wl.display;
            socket_ = wl_display_get_fd(wl_display_);
        }
        if (x == nullptr) {
            if (!spec.icons.empty()) set_sdl_icon(window, spec.icons.front());
            if (spec.centred) centre(window, width, height, 0, 0, 0, 0);
            if (spec.minimized) SDL_MinimizeWindow(window);
            SDL_ShowWindow(window);
            return id;
        }
        x11::set_buttons(x, xwindow,
                         spec.kind == WindowKind::normal ? x11::Buttons::minimize_close : x11::Buttons::close,
                         (flags & SDL_WINDOW_MAXIMIZED) != 0);
        std::vector<x11::IconImage> icons;
        for (const IconImage& i : spec.icons) icons.push_back(x11::IconImage{i.bgra, i.width, i.height, i.stride});
        x11::set_icons(x, xwindow, icons);
        x11::set_icon_name(x, xwindow, spec.taskbar_text.empty() ? spec.title : spec.taskbar_text);
        if (spec.kind == WindowKind::utility) x11::leave_group(x, xwindow);
        if (spec.kind == WindowKind::modal) {
            ::Display* owner_display = nullptr;
            ::Window owner = 0;
            x11_window(find(spec.owner), owner_display, owner);
            x11::make_dialog(x, xwindow, owner);
        }
        set_states_for_showing(id, window);
        if (spec.centred) {
            x11::FrameExtents frame;
            if (!x11::request_frame_extents(x, xwindow, 300, frame)) frame = x11::FrameExtents{};
            centre(window, width, height, frame.left, frame.right, frame.top, frame.bottom);
            // A manager that does not answer the request (kwin) or answers
            // with another frame than it draws (fluxbox) is followed once its
            // real frame is known.
            centring_[id] = Centring{width, height, frame, SDL_GetTicks64() + kCentringWindowMs};
        }
        if (spec.minimized) {
            // SDL's own showing waits for the window to be mapped, which an
            // iconic start never is.
            x11::start_iconic(x, xwindow);
            XMapWindow(x, xwindow);
            XFlush(x);
            iconic_until_[id] = SDL_GetTicks64() + kIconicStartMs;
        } else {
            SDL_ShowWindow(window);
        }
        return id;
    }

    void destroy_window(WindowId id) override {
        if (SDL_Window* window = find(id)) {
            if (wayland_) {
                // SDL 2.26 on Wayland with libdecor frames crashes in a frame
                // callback some time after a window is destroyed: the window
                // is only hidden until the display closes.
                SDL_HideWindow(window);
                parked_.push_back(window);
            } else {
                SDL_DestroyWindow(window);
            }
        }
        windows_.erase(id);
        maximized_.erase(id);
        kinds_.erase(id);
        centring_.erase(id);
        iconic_until_.erase(id);
    }

    void set_title(WindowId id, const std::string& title) override {
        if (SDL_Window* window = find(id)) SDL_SetWindowTitle(window, title.c_str());
    }

    void move_window(WindowId id, int x, int y) override {
        if (SDL_Window* window = find(id)) place_outer(window, x, y);
    }

    void resize_window(WindowId id, int width, int height) override {
        if (SDL_Window* window = find(id)) SDL_SetWindowSize(window, std::max(1, width), std::max(1, height));
    }

    void show_window(WindowId id) override {
        SDL_Window* window = find(id);
        if (window == nullptr) return;
        set_states_for_showing(id, window);
        SDL_ShowWindow(window);
    }

    void hide_window(WindowId id) override {
        if (SDL_Window* window = find(id)) SDL_HideWindow(window);
    }

    void minimize_window(WindowId id) override {
        if (SDL_Window* window = find(id)) SDL_MinimizeWindow(window);
    }

    void restore_window(WindowId id) override {
        if (SDL_Window* window = find(id)) SDL_RestoreWindow(window);
    }

    void raise_window(WindowId id) override {
        SDL_Window* window = find(id);
        if (window == nullptr) return;
        SDL_RaiseWindow(window);
        // Without a window manager nobody else hands out the keyboard. The
        // focus goes only to a window on the screen: a manager may not have
        // mapped it yet (or keeps it iconic), and X refuses the focus then.
        ::Display* x = nullptr;
        ::Window xwindow = 0;
        if (x11_window(window, x, xwindow)) {
            if (!x11::viewable(x, xwindow)) return;
            x11::raise(x, xwindow);
        }
        SDL_SetWindowInputFocus(window);
    }

    void present(WindowId id, const std::uint8_t* bgrx, int width, int height, std::size_t stride,
                 const std::vector<PixelRect>& changed) override {
        SDL_Window* window = find(id);
        if (window == nullptr || bgrx == nullptr) return;
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface == nullptr) return;
        std::vector<SDL_Rect> rects;
        for (const PixelRect& r : changed) {
            const int left = std::max(0, r.x), top = std::max(0, r.y);
            const int right = std::min({r.x + r.width, width, surface->w});
            const int bottom = std::min({r.y + r.height, height, surface->h});
            if (right <= left || bottom <= top) continue;
            const std::uint8_t* from = bgrx + static_cast<std::size_t>(top) * stride +
                                       static_cast<std::size_t>(left) * 4;
            auto* to = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(top) * surface->pitch +
                       static_cast<std::size_t>(left) * surface->format->BytesPerPixel;
            SDL_ConvertPixels(right - left, bottom - top, kBgrx, from, static_cast<int>(stride),
                              surface->format->format, to, surface->pitch);
            rects.push_back(SDL_Rect{left, top, right - left, bottom - top});
        }
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    }

    bool wait_event(std::int64_t timeout_ms, DisplayEvent& out) override {
        const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(std::max<std::int64_t>(0, timeout_ms));
        for (;;) {
            // A manager may take the iconic start without a word to SDL.
            for (auto it = iconic_until_.begin(); it != iconic_until_.end();) {
                ::Display* x = nullptr;
                ::Window xwindow = 0;
                const bool taken = !x11_window(find(it->first), x, xwindow) || x11::iconic(x, xwindow) ||
                                   SDL_GetTicks64() > it->second;
                it = taken ? iconic_until_.erase(it) : std::next(it);
            }
            SDL_Event e;
            int got = 0;
            if (socket_ >= 0) {
                got = SDL_PollEvent(&e);
                if (got == 0) {
                    check_wayland_connection();
                    const Uint64 now = SDL_GetTicks64();
                    if (timeout_ms >= 0 && now >= deadline) return false;
                    wait_for_socket(timeout_ms < 0 ? -1 : static_cast<int>(std::min<Uint64>(deadline - now, 1 << 30)));
                    continue;
                }
            } else if (timeout_ms < 0) {
                got = SDL_WaitEvent(&e);
            } else {
                const Uint64 now = SDL_GetTicks64();
                got = now >= deadline
                          ? SDL_PollEvent(&e)
                          : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<Uint64>(deadline - now, 1 << 30)));
            }
            if (got == 0) {
                check_wayland_connection();
                // A wait without end only returns empty on an error; the
                // caller comes back, but not in a tight loop.
                if (timeout_ms < 0) {
                    SDL_Delay(10);
                    return false;
                }
                if (SDL_GetTicks64() >= deadline) return false;
                continue;
            }
            if (translate(e, out)) return true;
        }
    }

private:
    // SDL's figure on X11 comes from the monitor's size in millimetres as
    // RandR tells it, which is not what a desktop scales by.
    static int read_x11_dpi() {
        ::Display* x = XOpenDisplay(nullptr);
        if (x == nullptr) return 0;
        const int dpi = x11::screen_dpi(x);
        XCloseDisplay(x);
        return dpi;
    }

    // The X window behind an SDL window; false on another window system.
    bool x11_window(SDL_Window* window, ::Display*& display, ::Window& xwindow) const {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!x11_ || window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
            info.subsystem != SDL_SYSWM_X11)
            return false;
        display = info.info.x11.display;
        xwindow = info.info.x11.window;
        return true;
    }

    // The states a manager drops when a window is withdrawn, set again
    // before it is mapped.
    void set_states_for_showing(WindowId id, SDL_Window* window) const {
        ::Display* x = nullptr;
        ::Window xwindow = 0;
        const auto kind = kinds_.find(id);
        if (kind == kinds_.end() || kind->second == WindowKind::normal || !x11_window(window, x, xwindow)) return;
        x11::set_start_states(x, xwindow, x11::StartStates{true, kind->second == WindowKind::modal});
    }

    // A manager busy starting up (kwin under load) may show a window that
    // asked to start iconic, before the user could have restored it: it is
    // minimised again.
    void note_iconic(WindowId id) {
        ::Display* x = nullptr;
        ::Window xwindow = 0;
        if (iconic_until_.contains(id) && x11_window(find(id), x, xwindow) && x11::iconic(x, xwindow))
            iconic_until_.erase(id);
    }

    bool keep_iconic(WindowId id) {
        const auto it = iconic_until_.find(id);
        if (it == iconic_until_.end()) return false;
        if (SDL_GetTicks64() > it->second) {
            iconic_until_.erase(it);
            return false;
        }
        SDL_MinimizeWindow(find(id));
        return true;
    }

    // Centres the window again by the frame its manager really drew, the
    // first time that frame is seen to differ from the one it was centred
    // by; not once the user has had time to move it.
    void follow_real_frame(WindowId id) {
        const auto it = centring_.find(id);
        if (it == centring_.end()) return;
        SDL_Window* window = find(id);
        ::Display* x = nullptr;
        ::Window xwindow = 0;
        x11::FrameExtents real;
        if (SDL_GetTicks64() > it->second.until || !x11_window(window, x, xwindow)) {
            centring_.erase(it);
            return;
        }
        if (!x11::viewable(x, xwindow) || !x11::frame_extents(x, xwindow, real)) return;
        const Centring c = it->second;
        centring_.erase(it);
        if (real.left == c.frame.left && real.right == c.frame.right && real.top == c.frame.top &&
            real.bottom == c.frame.bottom)
            return;
        centre(window, c.width, c.height, real.left, real.right, real.top, real.bottom);
    }

    // On Wayland, SDL never says that the compositor went: it only waits,
    // and wakes, for ever. The connection's own error tells.
    void check_wayland_connection() const {
        if (wl_display_ != nullptr && wl_display_get_error(wl_display_) != 0)
            display_lost("the connection to the Wayland compositor was lost");
    }

    static void set_sdl_icon(SDL_Window* window, const IconImage& image) {
        // SDL copies the pixels.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.bgra), image.width,
                                                               image.height, 32, static_cast<int>(image.stride),
                                                               SDL_PIXELFORMAT_BGRA32);
        if (icon == nullptr) return;
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }

    // SDL places the client area, by the frame it knows of: none before
    // the window is first mapped, when the manager takes the requested
    // place for the frame's corner.
    static void place_outer(SDL_Window* window, int x, int y) {
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) != 0) top = left = 0;
        SDL_SetWindowPosition(window, x + left, y + top);
    }

    // The outer rectangle centred on the screen, each coordinate at least 0.
    void centre(SDL_Window* window, int width, int height, int left, int right, int top, int bottom) const {
        const DisplayMetrics m = metrics();
        place_outer(window, std::max(0, (m.width - (width + left + right)) / 2),
                    std::max(0, (m.height - (height + top + bottom)) / 2));
    }

    void keep_size(WindowId id) const {
        SDL_Window* window = find(id);
        if (!x11_ || window == nullptr) return;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
            x11::leave_size_states(info.info.x11.display, info.info.x11.window, maximized_.contains(id));
    }

    // The program waits on the window system's socket itself. On X11,
    // SDL's own wait sends, for every event it takes in while waiting, a
    // wake-up message to one of the program's windows over a second
    // connection; when that window is destroyed just after, the server may
    // find it gone and answer with an error. On Wayland, SDL's own wait
    // never lets libdecor handle its events, so a window's title bar and
    // buttons are not drawn until something else pumps them. SDL_PollEvent
    // has read and dispatched everything, so the socket is readable exactly
    // when something new comes.
    void wait_for_socket(int timeout_ms) {
        if (wl_display_ != nullptr) {
            wl_display_flush(wl_display_);
            // SDL repeats a held key itself, on Wayland, as time passes.
            if (keys_down_ > 0 && (timeout_ms < 0 || timeout_ms > kKeyRepeatStepMs)) timeout_ms = kKeyRepeatStepMs;
        }
        pollfd p{socket_, POLLIN, 0};
        poll(&p, 1, timeout_ms);
    }

    SDL_Window* find(WindowId id) const {
        const auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : it->second;
    }

    bool translate(const SDL_Event& e, DisplayEvent& out) {
        out = DisplayEvent{};
        switch (e.type) {
            case SDL_MOUSEMOTION:
                out.kind = EventKind::mouse_move;
                out.window = e.motion.windowID;
                out.x = e.motion.x;
                out.y = e.motion.y;
                return find(out.window) != nullptr;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) return false;
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::button_down : EventKind::button_up;
                out.window = e.button.windowID;
                out.x = e.button.x;
                out.y = e.button.y;
                return find(out.window) != nullptr;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat == 0) keys_down_ = std::max(0, keys_down_ + (e.type == SDL_KEYDOWN ? 1 : -1));
                out.kind = e.type == SDL_KEYDOWN ? EventKind::key_down : EventKind::key_up;
                // Without a window manager the keyboard focus may be on no
                // window of ours; the keys are the program's all the same.
                out.window = e.key.windowID;
                out.pressed = key_of(e.key.keysym.sym, out.character);
                return out.pressed != Key::other;
            case SDL_WINDOWEVENT:
                out.window = e.window.windowID;
                if (find(out.window) == nullptr) return false;
                if (!centring_.empty()) follow_real_frame(out.window);
                if (!iconic_until_.empty()) note_iconic(out.window);
                // On Wayland the compositor tells a window it became active
                // or inactive together with the keyboard's coming or going,
                // and libdecor draws the title bar anew for that state. Its
                // new pieces show only with the window's next commit, and
                // the old ones are freed at once: until the window itself
                // is presented again, it has no title bar at all. SDL has
                // dispatched the whole batch before it hands out this event.
                if (wayland_ &&
                    (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST))
                    SDL_UpdateWindowSurface(find(out.window));
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (keep_iconic(out.window)) return false;
                        out.kind = EventKind::focus_gained;
                        return true;
                    case SDL_WINDOWEVENT_MOVED: {
                        keep_size(out.window);
                        int top = 0, left = 0;
                        SDL_GetWindowBordersSize(find(out.window), &top, &left, nullptr, nullptr);
                        out.kind = EventKind::moved;
                        out.x = e.window.data1 - left;
                        out.y = e.window.data2 - top;
                        return true;
                    }
                    case SDL_WINDOWEVENT_SHOWN: {
                        // A window that started iconic is mapped when the
                        // user restores it. Some managers (fluxbox) map it
                        // at once inside a frame they keep unmapped: that
                        // is no restoring.
                        ::Display* x = nullptr;
                        ::Window xwindow = 0;
                        if (x11_window(find(out.window), x, xwindow) && !x11::viewable(x, xwindow)) return false;
                        if (keep_iconic(out.window)) return false;
                        out.kind = EventKind::restored;
                        return true;
                    }
                    case SDL_WINDOWEVENT_MINIMIZED:
                        // The manager took the iconic start: a showing from
                        // now on is the user's.
                        iconic_until_.erase(out.window);
                        out.kind = EventKind::minimized;
                        return true;
                    case SDL_WINDOWEVENT_RESTORED: out.kind = EventKind::restored; return true;
                    case SDL_WINDOWEVENT_CLOSE: out.kind = EventKind::close; return true;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // The windows have one size: a manager that offers
                        // full screen or maximising although asked not to
                        // is answered by leaving that state again.
                        keep_size(out.window);
                        // A new framebuffer, empty.
                        out.kind = EventKind::resized;
                        out.x = e.window.data1;
                        out.y = e.window.data2;
                        return true;
                    case SDL_WINDOWEVENT_MAXIMIZED: keep_size(out.window); return false;
                    case SDL_WINDOWEVENT_EXPOSED:
                        // The framebuffer still holds the picture.
                        SDL_UpdateWindowSurface(find(out.window));
                        return false;
                    default: return false;
                }
            default: return false;
        }
    }

    std::unordered_map<WindowId, SDL_Window*> windows_;
    std::unordered_set<WindowId> maximized_;  // started maximised: keep that state
    bool x11_ = false;
    bool wayland_ = false;
    std::vector<SDL_Window*> parked_;  // destroyed windows SDL must not free yet
    int socket_ = -1;                  // the window system's connection, once a window has told it
    int keys_down_ = 0;                // keys held, which SDL may repeat
    static constexpr int kKeyRepeatStepMs = 20;
    int x11_dpi_ = 0;  // the X desktop's density; 0: not told
    std::unordered_map<WindowId, WindowKind> kinds_;
    // Centred windows whose manager's frame is not known for sure yet.
    struct Centring {
        int width = 0;
        int height = 0;
        x11::FrameExtents frame;  // the frame it was centred by
        Uint64 until = 0;         // after this, a move is the user's
    };
    static constexpr Uint64 kCentringWindowMs = 3000;
    std::unordered_map<WindowId, Centring> centring_;
    // Windows that started iconic, until when a showing is the manager's.
    static constexpr Uint64 kIconicStartMs = 1500;
    std::unordered_map<WindowId, Uint64> iconic_until_;
    wl_display* wl_display_ = nullptr;  // SDL's connection, once a window has told it
};

}  // namespace

std::unique_ptr<Display> open_sdl_display() { return std::make_unique<SdlDisplay>(); }

}  // namespace host
