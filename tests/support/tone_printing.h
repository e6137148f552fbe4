/*
 * googletest finds these PrintTo overloads in host's namespace, so a failed expectation prints
 * tones and silences as readable text.
 */
#pragma once
// Readable test failures for the sound outputs' values.

#include "platform/host/audio.h"

#include <ostream>

namespace host {

inline void PrintTo(const Tone& tone, std::ostream* out) {
    *out << tone.frequency_hz << " Hz at " << tone.start_ms << " ms for " << tone.length_ms << " ms";
    // e.g. "550 Hz at 1000 ms for 100 ms", with lateness added only when nonzero.
    if (tone.late_us != 0) *out << ", handed over " << tone.late_us << " us late";
}

inline void PrintTo(const Silence& silence, std::ostream* out) {
    *out << "silence at " << silence.start_ms << " ms for " << silence.length_ms << " ms";
}

}  // namespace host
