#pragma once
// The desktop's sound server through libpulse: PulseAudio, or PipeWire's
// PulseAudio server.
//
// Tones are laid on a playback stream that is kept some 250 ms ahead of
// what is heard with silence. A tone lands one constant latency (100 ms)
// after the moment its caller's clock says it was due, and what the server
// already holds from there on is written anew with the tone in it
// (tone_stream.h). The latency outlasts the late wake-ups of threads
// without real-time rights on a busy machine, the caller's and this
// side's, so the tones and the pauses between them keep the lengths the
// caller's clock gave them and every tone starts the same short while
// after it was due.
//
// The stream is opened when a tone comes and closed once its tones have
// been heard a while ago: silence costs neither this side nor the server
// anything, and the server's device may rest. The latency also covers
// opening the stream and learning its clock, so the first tone after a
// silence is on time as well.
//
// Everything that talks to the server runs on a thread of its own, so a
// server that is slow or never answers holds up neither the start nor the
// ticks: until the server has answered every tone is silent, and when it
// has not answered within a short bound the caller is told once. At the
// end a tone still playing is heard to its end, with bounded patience.
//
// Left out: choosing a sink (the server's default is used), more than one
// channel, and coming back after the server has gone away.

#include "platform/host/audio.h"

#include <memory>

namespace host {

// Never throws and never waits for the server. When there is no server to
// talk to at all (nothing listens, the connection is refused) and
// `fallback` is given, the output it makes plays in this one's place and
// the note is its to give.
std::unique_ptr<AudioSink> open_pulse_audio(AudioNote note = {}, AudioFallback fallback = {});

}  // namespace host
