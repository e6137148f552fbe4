#pragma once
// Sound threads that must never be late: a tone written after its moment
// has a hole. Where the system allows it (privilege, or a real-time limit
// set for the user), the calling thread is scheduled ahead of ordinary
// ones; elsewhere it runs as it was. Threads it forks are ordinary again.

namespace host {

// Asks once per thread; later calls on the same thread do nothing.
void ask_for_realtime_priority();

// Raises the calling thread just above ordinary ones, below the sound
// threads, until drop_thread_boost(): a thread waiting for its next
// message, or going through a few short blocking calls (a beep, a pause, a
// beep), wakes up on time on a busy machine, as a desktop system boosts a
// thread woken from a wait. Nothing happens where the system does not
// allow it (and, once refused, it is not asked again).
void boost_thread();
void drop_thread_boost();

}  // namespace host
