// The SDL display on a real X server, worked from outside by a connection
// of the test's own. Each case runs in a child process: an X error under
// Xlib's default handler ends the process, and the exit status and the
// standard error output are what the user would see.
#include <gtest/gtest.h>

// Xlib's macros (None, Bool) clash with gtest's names: after gtest.
#include "platform/host/sdl_display.h"
#include "x_server.h"

#include <cstdlib>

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

}  // namespace
