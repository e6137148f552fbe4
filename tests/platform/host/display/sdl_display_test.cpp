// The SDL display on a real X server, worked from outside by a connection
// of the test's own. Each case runs in a child process: an X error under
// Xlib's default handler ends the process, and the exit status and the
// standard error output are what the user would see.
#include <gtest/gtest.h>

// Xlib's macros (None, Bool) clash with gtest's names: after gtest.
#include "platform/host/sdl_display.h"
#include "platform/host/x11_window.h"
#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class SdlDisplayOnX : public testing::Test {
protected:
    void SetUp() override {
        if (!server_.ok()) GTEST_SKIP() << "Xvfb cannot start here";
        setenv("DISPLAY", server_.name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }

    static host::WindowSpec Spec() {
        host::WindowSpec spec;
        spec.title = "test window";
        spec.x = 100;
        spec.y = 100;
        spec.width = 200;
        spec.height = 150;
        return spec;
    }

    testing_x::XServer server_;
};

// The X window SDL made for a display's window: the newest top-level
// window of the program's connection that has the title.
::Window XWindowTitled(::Display* x, const char* title) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    XSync(x, False);
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(x, children[i], &name) != 0 && name != nullptr) {
                if (std::string(name) == title) found = children[i];
                XFree(name);
            }
        }
        if (children != nullptr) XFree(children);
    }
    return found;
}

std::vector<std::string> Atoms(::Display* x, ::Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(x, window, XInternAtom(x, property, False), 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(x, atoms[i]);
            names.emplace_back(name);
            XFree(name);
        }
    }
    if (data != nullptr) XFree(data);
    return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void Settle(host::Display& display) {
    host::DisplayEvent event;
    for (int i = 0; i < 20; ++i) display.wait_event(10, event);
}

TEST_F(SdlDisplayOnX, AnXErrorIsNotedOnceAndTheProgramGoesOn) {
    EXPECT_EXIT(
        {
            auto display = host::open_sdl_display();
            const host::WindowId window = display->create_window(Spec());
            // Requests on windows that do not exist, from a connection of the
            // program's process other than the display's.
            ::Display* other = XOpenDisplay(nullptr);
            XDestroyWindow(other, 0x1fffff0);
            XMapWindow(other, 0x1fffff1);
            XSync(other, False);
            XCloseDisplay(other);
            host::DisplayEvent event;
            display->wait_event(50, event);
            display->destroy_window(window);
            display.reset();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^fulgrenix: X error ignored: BadWindow[^\n]*\n$");
}

// A utility window shown a second time carries its states again, although
// the manager took them away when it was withdrawn.
TEST_F(SdlDisplayOnX, ATaskbarlessWindowSaysSoAtEveryShowing) {
    auto display = host::open_sdl_display();
    host::WindowSpec spec = Spec();
    spec.title = "tool";
    spec.kind = host::WindowKind::utility;
    const host::WindowId id = display->create_window(spec);
    Settle(*display);
    ::Display* x = server_.connection();
    const ::Window window = XWindowTitled(x, "tool");
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(Has(Atoms(x, window, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    display->hide_window(id);
    Settle(*display);
    // What a manager does with a withdrawn window's state.
    XDeleteProperty(x, window, XInternAtom(x, "_NET_WM_STATE", False));
    XSync(x, False);
    display->show_window(id);
    Settle(*display);
    const std::vector<std::string> states = Atoms(x, window, "_NET_WM_STATE");
    EXPECT_TRUE(Has(states, "_NET_WM_STATE_SKIP_TASKBAR") && Has(states, "_NET_WM_STATE_SKIP_PAGER"));
    display->destroy_window(id);
}

// The error box is a dialog a desktop can tell: its type, the modal state,
// kept over the window it blocks.
TEST_F(SdlDisplayOnX, AModalWindowIsADialogOverItsOwner) {
    auto display = host::open_sdl_display();
    host::WindowSpec main_spec = Spec();
    main_spec.title = "main";
    const host::WindowId main = display->create_window(main_spec);
    host::WindowSpec box_spec = Spec();
    box_spec.title = "box";
    box_spec.kind = host::WindowKind::modal;
    box_spec.owner = main;
    const host::WindowId box = display->create_window(box_spec);
    Settle(*display);
    ::Display* x = server_.connection();
    const ::Window main_window = XWindowTitled(x, "main"), box_window = XWindowTitled(x, "box");
    ASSERT_NE(box_window, 0u);
    EXPECT_EQ(Atoms(x, box_window, "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});
    const std::vector<std::string> states = Atoms(x, box_window, "_NET_WM_STATE");
    EXPECT_TRUE(Has(states, "_NET_WM_STATE_MODAL") && Has(states, "_NET_WM_STATE_SKIP_TASKBAR"));
    ::Window owner = 0;
    EXPECT_NE(XGetTransientForHint(x, box_window, &owner), 0);
    EXPECT_EQ(owner, main_window);
    EXPECT_TRUE(Atoms(x, main_window, "_NET_WM_STATE").empty() ||
                !Has(Atoms(x, main_window, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
    display->destroy_window(box);
    display->destroy_window(main);
}

// An X server that goes away under the program ends it with the display's
// own status and a line of its own, not Xlib's exit 1.
TEST(SdlDisplayLost, TheXServerEndingEndsTheProgramWithItsOwnStatus) {
    EXPECT_EXIT(
        {
            testing_x::XServer server;
            if (!server.ok()) std::exit(host::kDisplayLostStatus);  // nothing to show here
            setenv("DISPLAY", server.name().c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            auto display = host::open_sdl_display();
            host::WindowSpec spec;
            spec.title = "w";
            spec.width = spec.height = 50;
            display->create_window(spec);
            server.kill_now();
            host::DisplayEvent event;
            for (int i = 0; i < 500; ++i) display->wait_event(10, event);
            std::exit(0);
        },
        testing::ExitedWithCode(host::kDisplayLostStatus), "^fulgrenix: the display went away [^\n]*\n$");
}

// The density a desktop sets for its applications, else the screen's own.
TEST(SdlDisplayDensity, TheDesktopsDensityIsTaken) {
    struct Case {
        int server_dpi;
        const char* resources;  // the root window's RESOURCE_MANAGER; nullptr: none
        int expected;
    };
    const Case cases[] = {
        {96, nullptr, 96},
        {144, nullptr, 144},
        {96, "Xft.dpi:\t144\n", 144},
        {96, "Xft.antialias:\t1\nXft.dpi:\t120.4\nXft.hinting:\t1\n", 120},
        {144, "Xcursor.size:\t24\n", 144},
    };
    for (const Case& c : cases) {
        testing_x::XServer server(1024, 768, c.server_dpi);
        if (!server.ok()) GTEST_SKIP() << "Xvfb cannot start here";
        ::Display* x = server.connection();
        if (c.resources != nullptr) {
            XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(c.resources),
                            static_cast<int>(std::string(c.resources).size()));
            XSync(x, False);
        }
        setenv("DISPLAY", server.name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        const int dpi = host::open_sdl_display()->metrics().dpi;
        EXPECT_EQ(dpi, c.expected) << "Xvfb -dpi " << c.server_dpi << ", resources "
                                   << (c.resources != nullptr ? c.resources : "none");
    }
}

TEST(XftDpi, IsReadFromTheResourceText) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"Xft.dpi:\t96\n", 96},
        {"Xft.dpi: 192", 192},
        {"Xft.hinting:\t1\nXft.dpi:\t143.6\n", 144},
        {"*Xft.dpi:\t144\nXft.dpix:\t1\n", 0},  // neither is Xft.dpi itself
        {"Xft.dpi:\tlarge\n", 0},
        {"Xft.dpi:\t-96\n", 0},
        {"Xft.dpi:\t96dpi\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::x11::xft_dpi(c.text), c.expected) << (c.text != nullptr ? c.text : "(none)");
}

}  // namespace
