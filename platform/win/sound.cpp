/*
 * Keeps the session's audio sink, falling back to a silent one whenever a null one is given, so
 * Output() always has one.
 */
#include "platform/win/sound.h"

#include "platform/host/audio.h"

namespace win {

Speaker::Speaker() : output_(std::make_unique<host::SilentAudio>()) {}

Speaker::~Speaker() = default;

void Speaker::SetOutput(std::unique_ptr<host::AudioSink> output) {
    output_ = output ? std::move(output) : std::make_unique<host::SilentAudio>();
}

}  // namespace win
