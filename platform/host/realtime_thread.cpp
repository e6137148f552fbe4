/*
 * Puts the calling thread under round-robin real-time scheduling: the one-time request asks for
 * priority 10 or the system's maximum if lower, while boost_thread takes the lowest round-robin
 * level and drop_thread_boost restores what it saved. All state is per thread, and children forked
 * from such a thread run ordinarily.
 */
#include "platform/host/realtime_thread.h"

#include <algorithm>

#include <pthread.h>
#include <sched.h>

namespace host {

void ask_for_realtime_priority() {
    thread_local bool asked = false;
    if (asked) return;
    asked = true;
    sched_param priority{};
    priority.sched_priority = std::min(10, sched_get_priority_max(SCHED_RR));
    pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &priority);
}

namespace {

struct Boost {
    bool on = false;
    bool refused = false;
    int policy = SCHED_OTHER;
    sched_param priority{};
};

thread_local Boost boost;

}  // namespace

void boost_thread() {
    if (boost.on || boost.refused) return;
    if (pthread_getschedparam(pthread_self(), &boost.policy, &boost.priority) != 0) return;
    if (boost.policy != SCHED_OTHER) return;  // already scheduled ahead: leave it so
    sched_param raised{};
    raised.sched_priority = sched_get_priority_min(SCHED_RR);
    boost.on = pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &raised) == 0;
    // A refusal is remembered, so later calls on this thread skip the request.
    boost.refused = !boost.on;
}

void drop_thread_boost() {
    // Only this thread's own boost is undone.
    if (!boost.on) return;
    boost.on = false;
    pthread_setschedparam(pthread_self(), boost.policy, &boost.priority);
}

}  // namespace host
