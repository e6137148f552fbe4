#pragma once
// Sound threads that must never be late: a tone written after its moment
// has a hole. Where the system allows it (privilege, or a real-time limit
// set for the user), the calling thread is scheduled ahead of ordinary
// ones; elsewhere it runs as it was. Threads it forks are ordinary again.

namespace host {

// Asks once per thread; later calls on the same thread do nothing.
void ask_for_realtime_priority();

}  // namespace host
