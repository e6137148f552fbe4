#pragma once
// Sound outputs of the real machine, behind one interface. The emulated
// Beep (platform/win) hands each tone to the session's output and then
// holds the calling thread for the tone's length on the session clock, so
// an output only has to start the tone and return, and keep the tones in
// step with that clock.
//
// Outputs, one table (audio_backends): the desktop's sound server
// (pulse_audio.h), the sound device through SDL (sdl_audio.h), a WAV file
// writer (wav_file_audio.h) and a silent one, the last two chosen only when
// named; and a recorder for tests.

#include <chrono>
#include <cstdint>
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

// No sound at all: the setting "none", and the output of a speaker that
// was given none.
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

// Makes the output that plays in place of one that finds nothing to play
// on.
using AudioFallback = std::function<std::unique_ptr<AudioSink>()>;

struct AudioBackend {
    const char* name;
    // Whether it can be chosen when the user names none: false for an
    // output that must be named.
    bool (*available)();
    // Opens the output `setting` names: the backend's name, and for a file
    // writer ":FILE" after it. Throws AudioError for a setting it does not
    // take or a file it cannot create. `next`, when given, plays in its place
    // should it find no server or device at all; `note` is then next's to
    // give.
    std::unique_ptr<AudioSink> (*create)(const std::string& setting, AudioNote note, AudioFallback next);
};

// Every output, in the order the default tries them.
const std::vector<AudioBackend>& audio_backends();

// Opens the output a setting names:
//   pulse | sdl | wav:FILE | none
// or, for an empty setting, the first available one, handing over to the
// next available one when it finds nothing to play on: the PulseAudio
// server (or PipeWire's) where one answers, else the sound device through
// SDL. Throws AudioError for a setting it does not know or a file it cannot
// create. Servers and devices open in the background: `silent` is called,
// once and from any thread, when none can open or a server does not answer
// soon (see pulse_audio.h and sdl_audio.h).
std::unique_ptr<AudioSink> open_audio(const std::string& setting, AudioNote silent = {});

}  // namespace host
