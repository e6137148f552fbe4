#pragma once
// The signals that ask a program to stop, SIGINT (Ctrl-C) and SIGTERM,
// caught so that the program can end as its user would end it rather than
// in the middle of a step.

namespace host {

// From now on the first SIGINT or SIGTERM is kept for take_stop_signal
// instead of ending the process; a second one ends it as usual, so that a
// program that cannot stop is still stopped.
void catch_stop_signals();
// Gives the signal back the default action and forgets one not taken.
void release_stop_signals();
// The signal that came since the last call (SIGINT or SIGTERM), once;
// 0 when none did.
int take_stop_signal();
// The signal that came, left to be taken; 0 when none did. For a long task
// that looks between its steps.
int pending_stop_signal();

}  // namespace host
