#pragma once
// The beep written to a sound file instead of a device: the setting
// "wav:FILE", and tests that listen to what the program played.

#include "platform/host/audio.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace host {

constexpr int default_sample_rate = 44100;

// A sine of `frequency_hz` starting at phase 0, `length_ms` long rounded to
// whole samples, at a little under half of full scale.
std::vector<std::int16_t> render_tone(int frequency_hz, std::int64_t length_ms, int sample_rate);

// Writes a 16-bit PCM mono WAV file. The file begins with the first tone;
// each later tone follows after the silence the clock saw since the last
// one ended, placed by its start time so that rounding never accumulates.
// The header is brought up to date after every tone, so the file is whole
// whenever the program stops.
class WavFileAudio : public AudioSink {
public:
    // Creates or replaces the file; throws AudioError when it cannot.
    explicit WavFileAudio(const std::string& path, int sample_rate = default_sample_rate);

    bool play(const Tone& tone) override;

    int sample_rate() const { return sample_rate_; }
    // Samples written so far.
    std::int64_t sample_count() const { return written_; }

private:
    bool append(const std::vector<std::int16_t>& samples);
    bool append_silence(std::int64_t samples);
    void update_header();

    int sample_rate_;
    std::fstream file_;
    bool started_ = false;
    std::int64_t origin_ms_ = 0;
    std::int64_t written_ = 0;
};

}  // namespace host
