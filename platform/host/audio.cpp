#include "platform/host/audio.h"

#include "platform/host/pulse_audio.h"
#include "platform/host/sdl_audio.h"
#include "platform/host/wav_file_audio.h"

#include <cstddef>
#include <mutex>

namespace host {
namespace {

[[noreturn]] void refuse(const std::string& setting) { throw AudioError("unknown audio setting '" + setting + "'"); }

bool always() { return true; }

bool only_when_named() { return false; }

// The outputs that take nothing after their name.
void expect_bare(const std::string& setting, const char* name) {
    if (setting != name) refuse(setting);
}

std::unique_ptr<AudioSink> create_pulse(const std::string& setting, AudioNote note, AudioFallback next) {
    expect_bare(setting, "pulse");
    return open_pulse_audio(std::move(note), std::move(next));
}

// A device that cannot open leaves the session silent: there is nothing
// after the device worth handing over to.
std::unique_ptr<AudioSink> create_sdl(const std::string& setting, AudioNote note, AudioFallback) {
    expect_bare(setting, "sdl");
    return open_sdl_audio(std::move(note));
}

std::unique_ptr<AudioSink> create_wav(const std::string& setting, AudioNote, AudioFallback) {
    if (!setting.starts_with("wav:")) refuse(setting);
    const std::string path = setting.substr(4);
    if (path.empty()) throw AudioError("the audio setting 'wav:' names no file");
    return std::make_unique<WavFileAudio>(path);
}

std::unique_ptr<AudioSink> create_silent(const std::string& setting, AudioNote, AudioFallback) {
    expect_bare(setting, "none");
    return std::make_unique<SilentAudio>();
}

// The default's chain from `index` on: each output hands over to the next
// available one.
std::unique_ptr<AudioSink> open_chain(std::vector<const AudioBackend*> chain, std::size_t index, AudioNote note) {
    AudioFallback next;
    if (index + 1 < chain.size()) next = [chain, index, note] { return open_chain(chain, index + 1, note); };
    return chain[index]->create(chain[index]->name, note, std::move(next));
}

}  // namespace

// ---- ToneRecorder

bool ToneRecorder::play(const Tone& tone) {
    tones_.push_back(tone);
    return true;
}

std::vector<Silence> ToneRecorder::silences() const {
    std::vector<Silence> out;
    for (std::size_t i = 1; i < tones_.size(); ++i) {
        const std::int64_t gap = tones_[i].start_ms - tones_[i - 1].end_ms();
        if (gap > 0) out.push_back(Silence{tones_[i - 1].end_ms(), gap});
    }
    return out;
}

// ---- Settings

const std::vector<AudioBackend>& audio_backends() {
    static const std::vector<AudioBackend> backends = {
        // Both find out in the background whether they can play, so
        // neither is probed first.
        {"pulse", always, create_pulse},
        {"sdl", always, create_sdl},
        {"wav", only_when_named, create_wav},
        {"none", only_when_named, create_silent},
    };
    return backends;
}

std::unique_ptr<AudioSink> open_audio(const std::string& setting, AudioNote silent) {
    if (setting.empty()) {
        // Whichever output ends up silent, the session hears of it once.
        auto told = std::make_shared<std::once_flag>();
        AudioNote once = [told, silent = std::move(silent)](const std::string& why) {
            std::call_once(*told, [&] {
                if (silent) silent(why);
            });
        };
        std::vector<const AudioBackend*> chain;
        for (const AudioBackend& backend : audio_backends())
            if (backend.available()) chain.push_back(&backend);
        if (chain.empty()) {
            once("no sound output");
            return std::make_unique<SilentAudio>();
        }
        return open_chain(std::move(chain), 0, std::move(once));
    }
    const std::string kind = setting.substr(0, setting.find(':'));
    for (const AudioBackend& backend : audio_backends())
        if (kind == backend.name) return backend.create(setting, std::move(silent), {});
    refuse(setting);
}

}  // namespace host
