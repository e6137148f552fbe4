#include "platform/host/sdl_audio.h"

#include "platform/host/library_noise.h"
#include "platform/host/realtime_thread.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <numbers>
#include <thread>

namespace host {
namespace {

using steady = std::chrono::steady_clock;

constexpr int wanted_rate = 48000;
// Samples per callback: about 5.3 ms at 48 kHz. Small, because a tone can
// only start a few of these after it was asked for.
constexpr int chunk_samples = 256;
constexpr double tone_amplitude = 16000.0;
// How far behind the moment it was asked for a tone starts: one chunk, as
// the callback writes a chunk ahead of the time it is called at, and a
// millisecond for the callback's own work. A callback never comes early,
// so the tone's first sample has never been written yet.
constexpr double lead_chunks = 1.0;
constexpr double lead_seconds = 0.001;
// The stream's timing is learnt from the callbacks of this last while:
// long enough to ride over a late callback, short enough to follow the
// stream when the device has skipped (an underrun moves it later).
constexpr auto timing_window = std::chrono::milliseconds(100);
// At the end a tone still being played is given this long to finish.
constexpr auto finish_patience = std::chrono::milliseconds(1000);

struct ScheduledTone {
    std::int64_t first = 0;  // stream sample
    std::int64_t count = 0;
    int frequency_hz = 0;
    std::int64_t end() const { return first + count; }
};

// What the sink, the thread that opens the device and SDL's callback share.
// It outlives the sink when the opening thread is still stuck in a sound
// server that never answers.
struct Stream {
    std::mutex mutex;
    std::condition_variable changed;

    enum class State { opening, open, failed } state = State::opening;
    bool abandoned = false;  // the sink is gone
    bool noted = false;
    AudioNote note;

    SDL_AudioDeviceID device = 0;
    int rate = wanted_rate;
    int chunk = chunk_samples;

    std::int64_t written = 0;  // samples handed to the device so far
    std::deque<ScheduledTone> tones;
    std::int64_t last_end = 0;  // of the last tone asked for

    // The stream's sample 0 in steady-clock seconds: the earliest of
    // (callback time - samples written before it) over the two last
    // windows. Callbacks can only come late, never early, so the earliest
    // is the truest.
    double origin = 0;
    bool timed = false;  // a callback has been seen
    double window_best[2] = {0, 0};
    bool window_seen[2] = {false, false};
    steady::time_point window_began;

    void tell(const std::string& why) {
        if (noted || abandoned || !note) return;
        noted = true;
        note(why);
    }

    void learn_timing(steady::time_point now) {
        const double at = std::chrono::duration<double>(now.time_since_epoch()).count() -
                          static_cast<double>(written) / rate;
        if (now - window_began > timing_window) {
            window_best[0] = window_best[1];
            window_seen[0] = window_seen[1];
            window_seen[1] = false;
            window_began = now;
        }
        if (!window_seen[1] || at < window_best[1]) window_best[1] = at;
        window_seen[1] = true;
        origin = window_seen[0] ? std::min(window_best[0], window_best[1]) : window_best[1];
        timed = true;
    }

    void render(std::int16_t* out, int count) {
        std::fill(out, out + count, std::int16_t{0});
        const std::int64_t from = written;
        const std::int64_t to = written + count;
        for (const ScheduledTone& t : tones) {
            if (t.first >= to) break;
            const double step = 2.0 * std::numbers::pi * t.frequency_hz / rate;
            for (std::int64_t s = std::max(from, t.first); s < std::min(to, t.end()); ++s)
                out[s - from] = static_cast<std::int16_t>(
                    std::lround(tone_amplitude * std::sin(step * static_cast<double>(s - t.first))));
        }
        written = to;
        while (!tones.empty() && tones.front().end() <= written) tones.pop_front();
    }
};

void fill(void* userdata, Uint8* bytes, int length) {
    // A callback that comes late leaves a hole in the tone being played.
    ask_for_realtime_priority();
    auto* stream = static_cast<Stream*>(userdata);
    const auto now = steady::now();
    {
        std::lock_guard lock(stream->mutex);
        stream->learn_timing(now);
        stream->render(reinterpret_cast<std::int16_t*>(bytes), length / static_cast<int>(sizeof(std::int16_t)));
    }
    stream->changed.notify_all();
}

// SDL counts its subsystem's users without a lock: two outputs opening or
// closing at once on different threads take turns.
std::mutex& subsystem_turn() {
    static std::mutex turn;
    return turn;
}

// On the opening thread: everything that can wait on a sound server.
void open_device(const std::shared_ptr<Stream>& stream) {
    std::unique_lock turn(subsystem_turn());
    quiet_sound_library_messages();
    SDL_SetHint(SDL_HINT_APP_NAME, "Fulgrenix");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Fulgrenix");
    // SDL's events come up with its audio; Ctrl+C and kill stay the
    // system's, as they are for the display.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string why;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec have{};
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no sound system: ") + SDL_GetError();
    } else {
        SDL_AudioSpec want{};
        want.freq = wanted_rate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = chunk_samples;
        want.callback = fill;
        want.userdata = stream.get();
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device == 0) {
            why = std::string("no sound device: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    std::unique_lock lock(stream->mutex);
    if (device == 0) {
        stream->state = Stream::State::failed;
        stream->tell(why);
    } else if (stream->abandoned) {
        lock.unlock();
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    } else {
        stream->device = device;
        stream->rate = have.freq;
        stream->chunk = have.samples;
        stream->window_began = steady::now();
        stream->state = Stream::State::open;
        lock.unlock();
        SDL_PauseAudioDevice(device, 0);
    }
    stream->changed.notify_all();
}

class SdlAudio : public AudioSink {
public:
    explicit SdlAudio(AudioNote note) : stream_(std::make_shared<Stream>()) {
        stream_->note = std::move(note);
        std::thread([stream = stream_] {
            open_device(stream);
            // SDL keeps per-thread data (its error text) for threads it did
            // not make; this one ends here.
            SDL_TLSCleanup();
        }).detach();
        watcher_ = std::thread([stream = stream_] {
            std::unique_lock lock(stream->mutex);
            if (!stream->changed.wait_for(lock, sound_server_patience,
                                          [&] { return stream->state != Stream::State::opening || stream->abandoned; }))
                stream->tell("the sound server does not answer");
        });
    }

    ~SdlAudio() override {
        SDL_AudioDeviceID device = 0;
        {
            std::unique_lock lock(stream_->mutex);
            // The last tone is heard to its end: written, and then the
            // device's buffer, about a chunk, played out.
            stream_->changed.wait_for(lock, finish_patience, [&] {
                return stream_->state != Stream::State::open ||
                       stream_->written >= stream_->last_end + 2 * stream_->chunk;
            });
            stream_->abandoned = true;
            device = stream_->device;
        }
        stream_->changed.notify_all();
        watcher_.join();
        if (device != 0) {
            const std::lock_guard turn(subsystem_turn());
            SDL_CloseAudioDevice(device);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    bool play(const Tone& tone) override {
        if (tone.length_ms <= 0 || tone.frequency_hz <= 0) return false;
        // A tone handed over late starts where it was due, if that is still to come.
        const double now = std::chrono::duration<double>(steady::now().time_since_epoch()).count() -
                           static_cast<double>(tone.late_us) * 1e-6;
        std::lock_guard lock(stream_->mutex);
        Stream& s = *stream_;
        if (s.state != Stream::State::open) return false;
        const double lead = lead_chunks * s.chunk + lead_seconds * s.rate;
        const auto wanted = static_cast<std::int64_t>(
            std::llround(s.timed ? (now - s.origin) * s.rate + lead : static_cast<double>(s.written) + lead));
        ScheduledTone t;
        t.first = std::max(wanted, s.written);
        if (!s.tones.empty()) t.first = std::max(t.first, s.tones.back().end());
        t.count = (tone.length_ms * s.rate + 500) / 1000;
        t.frequency_hz = tone.frequency_hz;
        s.tones.push_back(t);
        s.last_end = t.end();
        return true;
    }

    bool ready() const override {
        std::lock_guard lock(stream_->mutex);
        return stream_->state == Stream::State::open;
    }

private:
    std::shared_ptr<Stream> stream_;
    std::thread watcher_;
};

}  // namespace

std::unique_ptr<AudioSink> open_sdl_audio(AudioNote note) { return std::make_unique<SdlAudio>(std::move(note)); }

}  // namespace host
