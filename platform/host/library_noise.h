#pragma once
// Keeps what the sound libraries print for themselves off the terminal.
// ALSA and JACK write their own lines to standard error while SDL probes
// for a device ("ALSA lib confmisc.c:855:...", "Cannot connect to server
// socket"), even though failing to find one is an ordinary outcome that the
// program reports in a line of its own.

namespace host {

// Silences the libraries that are installed; harmless when they are not.
// Safe to call more than once.
void quiet_sound_library_messages();

}  // namespace host
