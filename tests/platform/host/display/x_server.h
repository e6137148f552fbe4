#pragma once
// A private Xvfb for one test, and a connection of the test's own to it,
// standing where a window manager or another program would.

#include <X11/Xlib.h>

#include <string>
#include <sys/types.h>

namespace testing_x {

class XServer {
public:
    // Starts Xvfb on a free display number; `ok()` says whether it came up.
    explicit XServer(int width = 1024, int height = 768, int dpi = 96);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return connection_ != nullptr; }
    const std::string& name() const { return name_; }
    // The test's own connection.
    ::Display* connection() const { return connection_; }
    // Ends the server at once, as a crash or a logout would.
    void kill_now();

private:
    pid_t pid_ = -1;
    std::string name_;
    ::Display* connection_ = nullptr;
};

}  // namespace testing_x
