/*
 * Keeps the last SIGINT or SIGTERM number in one flag shared by the handler and the query
 * functions. take_stop_signal reads and clears it, pending_stop_signal only reads it, and
 * release_stop_signals restores the default action.
 */
#include "platform/host/stop_signals.h"

#include <csignal>

namespace host {
namespace {

// volatile sig_atomic_t lets the handler's write be seen by the ordinary-code readers.
volatile std::sig_atomic_t received = 0;

extern "C" void keep_signal(int number) { received = number; }

void set_action(void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void catch_stop_signals() {
    // SA_RESETHAND: once caught, the next one takes the default action.
    set_action(keep_signal, SA_RESTART | SA_RESETHAND);
}

void release_stop_signals() {
    set_action(SIG_DFL, 0);
    received = 0;
}

int take_stop_signal() {
    const int number = received;
    if (number != 0) received = 0;
    return number;
}

int pending_stop_signal() { return received; }

}  // namespace host
