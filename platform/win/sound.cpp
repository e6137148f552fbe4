#include "platform/win/sound.h"

#include "platform/host/audio.h"
#include "platform/win/system.h"

namespace win {

Speaker::Speaker() : output_(std::make_unique<host::SilentAudio>()) {}

Speaker::~Speaker() = default;

void Speaker::SetOutput(std::unique_ptr<host::AudioSink> output) {
    output_ = output ? std::move(output) : std::make_unique<host::SilentAudio>();
}

}  // namespace win

namespace {
constexpr DWORD kLowestFrequency = 0x25;
constexpr DWORD kHighestFrequency = 0x7FFF;
constexpr DWORD kInvalidParameter = 87;
}  // namespace

BOOL Beep(DWORD dwFreq, DWORD dwDuration) {
    win::System& sys = win::System::Current();
    if (dwFreq < kLowestFrequency || dwFreq > kHighestFrequency) {
        sys.last_error().Set(kInvalidParameter);
        return FALSE;
    }
    if (dwDuration == 0) return TRUE;
    // A beep that follows right on a Sleep or another beep starts where
    // that one was due to end, however late this thread woke up.
    const std::int64_t now = sys.clock().NowMicros();
    const std::int64_t start = sys.clock().PacedStart(now);
    host::Tone tone;
    tone.frequency_hz = static_cast<int>(dwFreq);
    tone.start_ms = start / 1000;
    tone.length_ms = dwDuration;
    tone.late_us = now - start;
    const bool heard = sys.speaker().Output().play(tone);
    // The output only starts the tone; the caller waits for its end.
    sys.clock().PacedWait(start, dwDuration);
    return heard ? TRUE : FALSE;
}
