/*
 * Reads a whole WAV file into memory and walks its RIFF chunks, keeping the format fields and the
 * 16-bit mono samples. FindSoundRuns splits the samples into loud stretches separated by quiet
 * gaps, then measures each stretch's frequency from rising zero crossings and its peak. Le checks
 * every read against the file's size, so a truncated file throws instead of being read past its
 * end.
 */
#include "support/wav_analysis.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace testing_support {
namespace {

// Little-endian: bytes 44 AC 00 00 give 0xAC44, which is 44100.
std::uint32_t Le(const std::string& bytes, std::size_t at, int count) {
    if (at + static_cast<std::size_t>(count) > bytes.size()) throw std::runtime_error("WAV file cut short");
    std::uint32_t v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// Samples this close to zero count as quiet; a sine passes through zero
// between two loud samples, so only a longer quiet stretch is a silence.
constexpr int kQuiet = 64;

double Frequency(const std::vector<std::int16_t>& s, std::int64_t first, std::int64_t count, int rate) {
    double first_crossing = -1, last_crossing = -1;
    int crossings = 0;
    for (std::int64_t i = first + 1; i < first + count; ++i) {
        const double a = s[static_cast<std::size_t>(i - 1)], b = s[static_cast<std::size_t>(i)];
        if (a < 0 && b >= 0) {
            // Linear interpolation between the two samples: with a = -100 and b = 300, the
            // crossing lies a quarter of the way past sample i-1.
            const double t = static_cast<double>(i - 1) + a / (a - b);
            if (crossings == 0) first_crossing = t;
            last_crossing = t;
            ++crossings;
        }
    }
    // Fewer than two crossings leave no whole cycle, so the result is 0. For example, 11 crossings
    // spanning 200 samples at 44100 Hz give 10 * 44100 / 200 = 2205 Hz.
    if (crossings < 2) return 0;
    return (crossings - 1) * static_cast<double>(rate) / (last_crossing - first_crossing);
}

}  // namespace

WavContent ReadWav(const std::filesystem::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + Path.string());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error("not a RIFF WAVE file");
    WavContent wav;
    wav.riff_size = Le(bytes, 4, 4);
    bool have_format = false, have_data = false;
    // Fewer than 8 bytes left cannot hold a chunk header, so they are ignored.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = Le(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + size > bytes.size()) throw std::runtime_error("chunk '" + id + "' runs past the end");
        if (id == "fmt ") {
            wav.format = static_cast<int>(Le(bytes, body, 2));
            wav.channels = static_cast<int>(Le(bytes, body + 2, 2));
            wav.sample_rate = static_cast<int>(Le(bytes, body + 4, 4));
            // Bits per sample sits at offset 14 of the fmt body, past the byte rate and the block
            // align.
            wav.bits_per_sample = static_cast<int>(Le(bytes, body + 14, 2));
            have_format = true;
        } else if (id == "data") {
            // The fmt chunk must come before the data chunk.
            if (!have_format || wav.bits_per_sample != 16 || wav.channels != 1)
                throw std::runtime_error("data is not 16-bit mono");
            // An odd final byte is dropped.
            for (std::size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(static_cast<std::int16_t>(Le(bytes, body + i, 2)));
            have_data = true;
        }
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!have_format || !have_data) throw std::runtime_error("WAV file without format or data");
    return wav;
}

std::vector<SoundRun> FindSoundRuns(const WavContent& Wav, double MinGapMs) {
    // The gap is converted to samples and truncated, so 1 ms at 8000 Hz gives 8.
    const auto min_gap = static_cast<std::int64_t>(MinGapMs * Wav.sample_rate / 1000.0);
    const auto& s = Wav.samples;
    const auto n = static_cast<std::int64_t>(s.size());
    std::vector<SoundRun> runs;
    std::int64_t i = 0;
    while (i < n) {
        while (i < n && std::abs(s[static_cast<std::size_t>(i)]) <= kQuiet) ++i;
        if (i == n) break;
        const std::int64_t start = i;
        std::int64_t last_loud = i;
        // A run continues until more than min_gap samples have passed since the last loud one. It
        // ends at last_loud, so the quiet tail is not counted.
        while (i < n && i - last_loud <= min_gap) {
            if (std::abs(s[static_cast<std::size_t>(i)]) > kQuiet) last_loud = i;
            ++i;
        }
        SoundRun run;
        run.first_sample = start;
        run.sample_count = last_loud - start + 1;
        run.frequency_hz = Frequency(s, start, run.sample_count, Wav.sample_rate);
        for (std::int64_t k = start; k <= last_loud; ++k)
            run.peak = std::max(run.peak, std::abs(static_cast<int>(s[static_cast<std::size_t>(k)])));
        runs.push_back(run);
        // The scan resumes after the last loud sample, and the quiet loop at the top skips the
        // gap.
        i = last_loud + 1;
    }
    return runs;
}

}  // namespace testing_support
