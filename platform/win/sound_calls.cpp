#include "platform/win/sound_calls.h"

#include "platform/host/audio.h"
#include "platform/win/clock.h"
#include "platform/win/last_error.h"
#include "platform/win/session.h"
#include "platform/win/sound.h"

namespace {
constexpr DWORD kLowestFrequency = 0x25;
constexpr DWORD kHighestFrequency = 0x7FFF;
constexpr DWORD kInvalidParameter = 87;
}  // namespace

BOOL Beep(DWORD dwFreq, DWORD dwDuration) {
    win::Session& sys = win::CurrentSession();
    if (dwFreq < kLowestFrequency || dwFreq > kHighestFrequency) {
        sys.last_error.Set(kInvalidParameter);
        return FALSE;
    }
    if (dwDuration == 0) return TRUE;
    // A beep that follows right on a Sleep or another beep starts where
    // that one was due to end, however late this thread woke up.
    const std::int64_t now = sys.clock.NowMicros();
    const std::int64_t start = sys.clock.PacedStart(now);
    host::Tone tone;
    tone.frequency_hz = static_cast<int>(dwFreq);
    tone.start_ms = start / 1000;
    tone.length_ms = dwDuration;
    tone.late_us = now - start;
    const bool heard = sys.speaker.Output().play(tone);
    // The output only starts the tone; the caller waits for its end.
    sys.clock.PacedWait(start, dwDuration);
    return heard ? TRUE : FALSE;
}
