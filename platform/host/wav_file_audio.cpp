/*
 * Writes tones as 16-bit little-endian mono PCM into a WAV file that is truncated on open. The
 * constructor writes a header for zero samples. Each play pads with zero samples up to the tone's
 * place, measured from the first tone's start, then appends the rendered sine and rewrites the
 * 44-byte header. written_ is the count shared by the append helpers and the header, and it grows
 * only after a write succeeds.
 */
#include "platform/host/wav_file_audio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace host {
namespace {

constexpr double tone_amplitude = 16000.0;
constexpr int header_bytes = 44;
// The RIFF size fields are 32 bits; a file stops growing before they wrap.
constexpr std::int64_t max_data_bytes = 0xFFFFFFFFLL - (header_bytes - 8);

// Rounds to the nearest sample: 10 ms at 44100 Hz gives (441000 + 500) / 1000 = 441 samples.
std::int64_t samples_for_ms(std::int64_t ms, int sample_rate) { return (ms * sample_rate + 500) / 1000; }

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string wav_header(int sample_rate, std::int64_t samples) {
    const auto data_bytes = static_cast<std::uint32_t>(samples * 2);
    std::string h;
    h += "RIFF";
    // The RIFF size counts everything after its own 8 bytes, which is 36 more header bytes plus
    // the data, so 100 samples give 236.
    put_le(h, data_bytes + header_bytes - 8, 4);
    h += "WAVEfmt ";
    put_le(h, 16, 4);  // fmt chunk size
    put_le(h, 1, 2);   // PCM
    put_le(h, 1, 2);   // mono
    put_le(h, static_cast<std::uint32_t>(sample_rate), 4);
    put_le(h, static_cast<std::uint32_t>(sample_rate) * 2, 4);  // bytes per second
    put_le(h, 2, 2);                                            // bytes per sample frame
    put_le(h, 16, 2);                                           // bits per sample
    h += "data";
    put_le(h, data_bytes, 4);
    return h;
}

}  // namespace

// ---- Rendering

std::vector<std::int16_t> render_tone(int frequency_hz, std::int64_t length_ms, int sample_rate) {
    // A negative length gives no samples rather than a negative vector size.
    const std::int64_t count = std::max<std::int64_t>(0, samples_for_ms(length_ms, sample_rate));
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    const double step = 2.0 * std::numbers::pi * frequency_hz / sample_rate;
    for (std::int64_t n = 0; n < count; ++n)
        samples[static_cast<std::size_t>(n)] =
            static_cast<std::int16_t>(std::lround(tone_amplitude * std::sin(step * static_cast<double>(n))));
    return samples;
}

// ---- WavFileAudio

WavFileAudio::WavFileAudio(const std::string& path, int sample_rate) : sample_rate_(sample_rate) {
    if (sample_rate_ <= 0) throw AudioError("bad sample rate for '" + path + "'");
    file_.open(path, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file_) throw AudioError("cannot create the sound file '" + path + "'");
    update_header();
    if (!file_) throw AudioError("cannot write the sound file '" + path + "'");
}

bool WavFileAudio::play(const Tone& tone) {
    if (!file_ || tone.length_ms <= 0) return false;
    if (!started_) {
        started_ = true;
        origin_ms_ = tone.start_ms;
    }
    // A tone that starts before the last one ended (a clock that stepped
    // back by rounding) simply follows it.
    const std::int64_t at = samples_for_ms(tone.start_ms - origin_ms_, sample_rate_);
    // The tone is appended only when the silence went in. The header is rewritten either way, so
    // it matches what the file holds.
    const bool ok = append_silence(at - written_) &&
                    append(render_tone(tone.frequency_hz, tone.length_ms, sample_rate_));
    update_header();
    return ok && static_cast<bool>(file_);
}

bool WavFileAudio::append(const std::vector<std::int16_t>& samples) {
    const auto count = static_cast<std::int64_t>(samples.size());
    // Past the 32-bit size limit the whole block is refused rather than partly written.
    if ((written_ + count) * 2 > max_data_bytes) return false;
    std::string bytes;
    bytes.reserve(samples.size() * 2);
    for (std::int16_t s : samples) put_le(bytes, static_cast<std::uint16_t>(s), 2);
    // update_header leaves the put position just after the header, so each append seeks back to
    // the end first.
    file_.seekp(0, std::ios::end);
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file_) return false;
    written_ += count;
    return true;
}

bool WavFileAudio::append_silence(std::int64_t samples) {
    if (samples <= 0) return true;
    if ((written_ + samples) * 2 > max_data_bytes) return false;
    // Silence goes out in blocks of zeros, so a long gap needs no buffer of its own size.
    static const std::array<char, 8192> zeros{};
    file_.seekp(0, std::ios::end);
    for (std::int64_t left = samples * 2; left > 0;) {
        const auto n = static_cast<std::streamsize>(std::min<std::int64_t>(left, zeros.size()));
        file_.write(zeros.data(), n);
        if (!file_) return false;
        left -= n;
    }
    written_ += samples;
    return true;
}

void WavFileAudio::update_header() {
    const std::string header = wav_header(sample_rate_, written_);
    file_.seekp(0, std::ios::beg);
    file_.write(header.data(), static_cast<std::streamsize>(header.size()));
    file_.flush();
}

}  // namespace host
