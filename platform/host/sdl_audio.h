#pragma once
// The desktop's sound device through SDL2 audio.
//
// The device is opened once, on a thread of its own, so that a sound server
// that is slow or never answers holds up neither the start nor the ticks:
// until it is open every tone is silent, and when it has not opened within
// a short bound (or cannot open at all) the caller is told once, through
// the note it gave. Once open, the stream runs for the whole session,
// silence included, so that no tone ever waits for a stream to start or
// loses its beginning to one. Each tone is written into that stream at the
// sample that lies a small constant latency after the moment it was asked
// for, so tones and the pauses between them keep the lengths the caller's
// clock gave them, to the sample.
//
// Left out: choosing a device (the system's default is used), more than
// one channel, and following the default device when it changes.

#include "platform/host/audio.h"

#include <memory>

namespace host {

// Never throws and never waits for the device.
std::unique_ptr<AudioSink> open_sdl_audio(AudioNote note = {});

}  // namespace host
