/*
 * Provides a Display that accepts every window call and discards it, handing out window ids that
 * count up from 1 and reporting default metrics. Its only behaviour is wait_event, which sleeps
 * the requested time under a one-second cap and never reports an event.
 */
#include "platform/host/headless_display.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace host {
namespace {

// Nothing can come in from outside: a wait without end still comes back
// after this long, so the caller's loop can look around.
constexpr std::int64_t longest_wait_ms = 1000;

class HeadlessDisplay : public Display {
public:
    DisplayMetrics metrics() const override { return {}; }
    bool shows_windows() const override { return false; }
    WindowId create_window(const WindowSpec&) override { return ++last_id_; }
    void destroy_window(WindowId) override {}
    void set_title(WindowId, const std::string&) override {}
    void move_window(WindowId, int, int) override {}
    void resize_window(WindowId, int, int) override {}
    void show_window(WindowId) override {}
    void hide_window(WindowId) override {}
    void minimize_window(WindowId) override {}
    void restore_window(WindowId) override {}
    void raise_window(WindowId) override {}
    void present(WindowId, const std::uint8_t*, int, int, std::size_t, const std::vector<PixelRect>&) override {}
    bool wait_event(std::int64_t timeout_ms, DisplayEvent&) override {
        // A negative timeout means waiting without end and is cut to the cap; 5000 also becomes
        // 1000, and 0 returns at once.
        const std::int64_t ms = timeout_ms < 0 ? longest_wait_ms : std::min(timeout_ms, longest_wait_ms);
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }

private:
    WindowId last_id_ = 0;
};

}  // namespace

std::unique_ptr<Display> open_headless_display() { return std::make_unique<HeadlessDisplay>(); }

}  // namespace host
