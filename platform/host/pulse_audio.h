#pragma once
// The desktop's sound server through libpulse: PulseAudio, or PipeWire's
// PulseAudio server.
//
// One playback stream runs for the whole session, kept some 150 ms ahead
// of what is heard with silence, so that this side may be late now and
// then (a busy machine) without the server running dry. A tone is laid on
// that stream at the sample being heard when it was asked for plus a small
// constant latency, and what the server already holds from there on is
// written anew with the tone in it (tone_stream.h). So every tone starts
// the same short while after its call, and tones and the pauses between
// them keep the lengths the caller's clock gave them.
//
// Everything that talks to the server runs on a thread of its own, so a
// server that is slow or never answers holds up neither the start nor the
// ticks: until the stream runs every tone is silent, and when it has not
// started within a short bound the caller is told once. At the end a tone
// still playing is heard to its end, with bounded patience.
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
