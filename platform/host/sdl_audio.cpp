#include "platform/host/sdl_audio.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace host {
namespace {

using steady = std::chrono::steady_clock;
constexpr auto quiet_before_closing = std::chrono::seconds(2);

class SdlAudio : public AudioSink {
public:
    SdlAudio() {
        SDL_SetHint(SDL_HINT_APP_NAME, "Fulgrenix");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw AudioError(std::string("no sound system: ") + SDL_GetError());
        // Opened once now, so that a machine without a device is known at
        // start rather than at the first beep.
        if (!open_device()) {
            const std::string why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw AudioError("no sound device: " + why);
        }
        close_at_ = steady::now() + quiet_before_closing;
        closer_ = std::thread([this] { close_when_quiet(); });
    }

    ~SdlAudio() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        closer_.join();
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool play(const Tone& tone) override {
        if (tone.length_ms <= 0) return false;
        std::lock_guard lock(mutex_);
        if (device_ == 0 && !open_device()) return false;
        const std::vector<std::int16_t> samples = render_tone(tone.frequency_hz, tone.length_ms, rate_);
        if (SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(std::int16_t))) != 0)
            return false;
        const auto queued = std::chrono::milliseconds(
            SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t) * 1000 / static_cast<unsigned>(rate_));
        close_at_ = steady::now() + queued + quiet_before_closing;
        wake_.notify_one();
        return true;
    }

private:
    // With the mutex held, or before the closer runs.
    bool open_device() {
        SDL_AudioSpec want{};
        want.freq = default_sample_rate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) return false;
        rate_ = have.freq;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void close_when_quiet() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (device_ == 0) {
                wake_.wait(lock);
            } else if (steady::now() < close_at_) {
                wake_.wait_until(lock, close_at_);
            } else {
                SDL_CloseAudioDevice(device_);
                device_ = 0;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    SDL_AudioDeviceID device_ = 0;
    int rate_ = default_sample_rate;
    steady::time_point close_at_;
    bool stopping_ = false;
    std::thread closer_;
};

}  // namespace

std::unique_ptr<AudioSink> open_sdl_audio() { return std::make_unique<SdlAudio>(); }

}  // namespace host
