/*
 * Posted messages leave in the order they were posted, while the quit request is one flag that
 * TakeQuit turns into a single WM_QUIT.
 */
#include "platform/win/message_queue.h"

namespace win {

bool MessageQueue::TakePosted(MSG& msg) {
    if (posted_.empty()) return false;
    msg = posted_.front();
    posted_.pop_front();
    return true;
}

void MessageQueue::PostQuit(int code) {
    // A second PostQuit before the take only replaces the code.
    quit_posted_ = true;
    quit_posted_code_ = code;
}

bool MessageQueue::TakeQuit(MSG& msg) {
    if (!quit_posted_) return false;
    quit_posted_ = false;
    msg = MSG{};
    msg.message = WM_QUIT;
    msg.wParam = static_cast<WPARAM>(quit_posted_code_);
    // Taking counts as receiving, so HasReceivedQuit is true from here even if the WM_QUIT is
    // never dispatched.
    QuitReceived(quit_posted_code_);
    return true;
}

void MessageQueue::QuitReceived(int code) {
    quit_received_ = true;
    quit_code_ = code;
}

}  // namespace win
