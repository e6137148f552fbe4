#pragma once
// The posted messages of the one user-interface thread, and its quit
// request.

#include "platform/win/types.h"

#include <deque>

namespace win {

class MessageQueue {
public:
    void Post(const MSG& msg) { posted_.push_back(msg); }
    // The oldest posted message; false when none is waiting.
    bool TakePosted(MSG& msg);
    bool Empty() const { return posted_.empty(); }

    // PostQuitMessage: one request, the last code given.
    void PostQuit(int code);
    // The quit request as its WM_QUIT, once; false when none is waiting.
    bool TakeQuit(MSG& msg);
    // Whichever loop takes the WM_QUIT, the thread has received it.
    void QuitReceived(int code);
    bool HasReceivedQuit() const { return quit_received_; }
    int QuitCode() const { return quit_code_; }

private:
    std::deque<MSG> posted_;
    bool quit_posted_ = false;
    int quit_posted_code_ = 0;
    bool quit_received_ = false;
    int quit_code_ = 0;
};

}  // namespace win
