#pragma once
// Reading back a WAV file and measuring the tones in it, independently of
// the code that wrote it.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testing_support {

struct WavContent {
    int format = 0;  // 1 for PCM
    int channels = 0;
    int sample_rate = 0;
    int bits_per_sample = 0;
    std::uint32_t riff_size = 0;
    std::vector<std::int16_t> samples;  // 16-bit mono data only

    double Ms(std::int64_t sample_count) const { return 1000.0 * static_cast<double>(sample_count) / sample_rate; }
};

// Parses a RIFF WAVE file chunk by chunk; throws std::runtime_error when
// it is not one.
WavContent ReadWav(const std::filesystem::path& Path);

// One stretch of sound between silences.
struct SoundRun {
    std::int64_t first_sample = 0;
    std::int64_t sample_count = 0;
    double frequency_hz = 0;  // from the rising zero crossings
    int peak = 0;
};

// The stretches of sound, split where the signal stays near zero for at
// least `MinGapMs`.
std::vector<SoundRun> FindSoundRuns(const WavContent& Wav, double MinGapMs = 1.0);

}  // namespace testing_support
