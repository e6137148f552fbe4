// Which display a setting opens, from the one table of backends.

#include "platform/host/display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

TEST(DisplayBackends, HeadlessAnswersOnlyWhenNamed) {
    bool headless = false;
    for (const host::DisplayBackend& backend : host::display_backends()) {
        if (std::string(backend.name) != "headless") continue;
        headless = true;
        EXPECT_FALSE(backend.available()) << "the default never falls back to a screen nobody sees";
    }
    EXPECT_TRUE(headless);

    // Without a display in the environment the default finds none.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string saved_x11 = x11 != nullptr ? x11 : "", saved_wayland = wayland != nullptr ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(host::open_display(""), nullptr);
    if (x11 != nullptr) setenv("DISPLAY", saved_x11.c_str(), 1);
    if (wayland != nullptr) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
}

TEST(DisplayBackends, TheHeadlessDisplayTakesWindowsAndWaitsWithoutInput) {
    const std::unique_ptr<host::Display> display = host::open_display("headless");
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(display->shows_windows());
    host::WindowSpec spec;
    spec.width = 10;
    spec.height = 10;
    const host::WindowId first = display->create_window(spec), second = display->create_window(spec);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    // A wait sleeps as asked, no event comes; a wait without end comes
    // back all the same, so the caller's timers go on.
    for (const std::int64_t timeout : {std::int64_t{0}, std::int64_t{30}, std::int64_t{-1}}) {
        const auto began = std::chrono::steady_clock::now();
        host::DisplayEvent event;
        EXPECT_FALSE(display->wait_event(timeout, event)) << timeout;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        if (timeout > 0) {
            EXPECT_GE(waited.count(), timeout);
        }
    }
}

TEST(DisplayBackends, ANameNoBackendHasIsRefused) { EXPECT_THROW(host::open_display("x12"), host::DisplayError); }

}  // namespace
