#pragma once
// The session's loudspeaker: passes every tone on (to a WAV file, or to
// nothing) and counts the double beeps among them.

#include "platform/host/audio.h"

#include <cstdint>
#include <memory>

class BeepCounter : public host::AudioSink {
public:
    explicit BeepCounter(std::unique_ptr<host::AudioSink> output);

    bool play(const host::Tone& tone) override;

    // Tones that follow each other closely make one alert, however many
    // there are in it.
    int Alerts() const { return alerts_; }
    int Tones() const { return tones_; }

private:
    std::unique_ptr<host::AudioSink> output_;
    int alerts_ = 0;
    int tones_ = 0;
    std::int64_t last_end_ms_ = 0;
};
