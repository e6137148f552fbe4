#pragma once
// Sound outputs of the real machine, behind one interface. The emulated
// Beep (platform/win) hands each tone to the session's output and then
// holds the calling thread for the tone's length on the session clock, so
// an output only has to start the tone and return, and keep the tones in
// step with that clock.
//
// Outputs: the desktop's sound server (pulse_audio.h), the sound device
// through SDL (sdl_audio.h), a recorder for tests, a WAV file writer, and
// a silent one.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// One tone on the session clock (milliseconds since the session began).
struct Tone {
    int frequency_hz = 0;
    std::int64_t start_ms = 0;
    std::int64_t length_ms = 0;
    // How long after its start the tone is handed over: a caller that woke
    // up late. A live output starts it that much sooner where it still can.
    std::int64_t late_us = 0;

    std::int64_t end_ms() const { return start_ms + length_ms; }
    bool operator==(const Tone&) const = default;
};

// A stretch without sound between two tones.
struct Silence {
    std::int64_t start_ms = 0;
    std::int64_t length_ms = 0;

    bool operator==(const Silence&) const = default;
};

// Called at most once, from any thread, with why the session stays silent.
using AudioNote = std::function<void(const std::string& why)>;

// How long a sound server or device may take to open before the session is
// told it is silent; it may still open later, and then tones are heard.
constexpr std::chrono::milliseconds sound_server_patience{3000};

// Raised when an output cannot be opened; the message says what and why.
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioSink {
public:
    virtual ~AudioSink() = default;

    // Starts `tone` and returns at once. False when nothing will be heard
    // (no device, a file that can take no more); the caller's timing does
    // not depend on it.
    virtual bool play(const Tone& tone) = 0;
    // Whether a tone started now would be heard: false while a device is
    // still opening, and for good when it could not open.
    virtual bool ready() const { return true; }
};

// No sound at all: the setting "none", and any machine without a device.
class SilentAudio : public AudioSink {
public:
    bool play(const Tone&) override { return false; }
    bool ready() const override { return false; }
};

// Keeps every tone it is given, for tests to read back.
class ToneRecorder : public AudioSink {
public:
    bool play(const Tone& tone) override;

    const std::vector<Tone>& tones() const { return tones_; }
    // The gaps between consecutive tones by the clock; tones that follow
    // each other directly leave no gap.
    std::vector<Silence> silences() const;

private:
    std::vector<Tone> tones_;
};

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

// Opens the output a setting names:
//   pulse | sdl | wav:FILE | none
// or, for an empty setting, the desktop's own: the PulseAudio server (or
// PipeWire's) where one answers, else the sound device through SDL.
// Throws AudioError for a setting it does not know or a file it cannot
// create. Servers and devices open in the background: `silent` is called,
// once and from any thread, when none can open or a server does not answer
// soon (see pulse_audio.h and sdl_audio.h).
std::unique_ptr<AudioSink> open_audio(const std::string& setting, AudioNote silent = {});

}  // namespace host
