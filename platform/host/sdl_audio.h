#pragma once
// The desktop's sound device through SDL2 audio. Each tone is rendered as
// a sine and queued on the device, which plays it while the caller waits
// for its length. The device is opened at the first tone and closed again
// once it has been quiet for a couple of seconds, so that an idle program
// keeps no audio thread running.

#include "platform/host/audio.h"

#include <memory>

namespace host {

// Throws AudioError when SDL audio cannot start or no device opens.
std::unique_ptr<AudioSink> open_sdl_audio();

}  // namespace host
