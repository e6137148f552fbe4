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

}  // namespace host
