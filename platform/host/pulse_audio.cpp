#include "platform/host/pulse_audio.h"

#include "platform/host/realtime_thread.h"
#include "platform/host/tone_stream.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <sys/time.h>

namespace host {
namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int stream_rate = 48000;
constexpr std::size_t sample_bytes = sizeof(std::int16_t);
// A tone starts this long after it was due. It covers what may stand
// between the call and the server on a busy machine without real-time
// rights: the caller waking up late, this side's thread waking up late,
// and, for a tone after a silence, the stream being opened and its clock
// learnt. Within it a tone lands exactly where it was due, so the tones
// and pauses of a beep keep the lengths their caller's clock gave them.
constexpr milliseconds tone_latency{100};
// A tone handed over too late for that lands this far ahead of what is
// heard, so that it still reaches the server before the sink does and is
// whole, though late.
constexpr milliseconds tone_lead{20};
// Silence queued on the server ahead of what is heard: this side may wake
// up this late without the server running dry.
constexpr milliseconds queued_ahead{250};
// The server asks for more each time this much has played, and reads no
// further ahead than this into what it holds, so a tone written a few
// milliseconds ahead of what is heard still finds the silence it replaces.
constexpr milliseconds request_size{5};
// How often the server is asked which sample is being heard: often while
// a tone waits for the first answer, then now and then to follow the
// device's clock.
constexpr milliseconds first_timing_period{3};
constexpr milliseconds timing_period{50};
// The stream is closed once its last tone has been heard this long ago,
// so that the sound server and its device may rest between alerts.
constexpr milliseconds idle_before_closing{2000};
// At the end, a tone still playing is given this long to finish.
constexpr milliseconds finish_patience{1500};

constexpr std::int64_t samples_in(milliseconds d) { return d.count() * stream_rate / 1000; }
constexpr std::uint32_t bytes_in(milliseconds d) { return static_cast<std::uint32_t>(samples_in(d) * sample_bytes); }

double seconds_of(steady::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }
double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }
double seconds_now() { return seconds_of(steady::now()); }

// A tone as it was asked for: `due` is when it should have started, on
// the steady clock, in seconds.
struct AskedTone {
    Tone tone;
    double due = 0;
};

// What the sink, the thread that talks to the server and the patience
// watcher share. It outlives the sink when that thread is still held up
// by the server at the end.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;

    enum class State { opening, open, failed } state = State::opening;
    bool finishing = false;  // the sink is ending: play out, then let go
    bool abandoned = false;  // the sink is gone
    bool finished = false;   // the server thread has let everything go
    bool noted = false;
    AudioNote note;
    AudioFallback make_fallback;
    std::unique_ptr<AudioSink> fallback;

    pa_mainloop* loop = nullptr;  // while the server thread runs it
    std::deque<AskedTone> asked;  // not yet taken by the server thread

    void tell(const std::string& why) {
        if (noted || abandoned || !note) return;
        noted = true;
        note(why);
    }
    void wake() {
        if (loop != nullptr) pa_mainloop_wakeup(loop);
    }
};

// One playback stream on the server, opened when a tone comes and closed
// once its tones have been heard: its samples against the steady clock,
// and the tones laid on it.
struct Playback {
    pa_stream* stream = nullptr;
    pa_time_event* timer = nullptr;
    bool ready = false;
    StreamClock clock{stream_rate};
    ToneStream tones{stream_rate, samples_in(tone_latency), samples_in(tone_lead)};

    std::int64_t heard_now() const { return std::llround(clock.sample_at(seconds_now())); }
};

// The server thread: every libpulse call of the output is made here.
class Connection {
public:
    explicit Connection(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void run();

private:
    void connect();
    void open_stream();
    void close_stream();
    void fail(const std::string& why, bool may_fall_back);
    void after_wake();
    void place_waiting();
    void finish();
    void refill(std::size_t bytes);
    void send(const StreamPiece& piece);
    void learn_timing();
    void tick();

    static void context_changed(pa_context* context, void* self);
    static void stream_changed(pa_stream* stream, void* self);
    static void stream_wants(pa_stream* stream, std::size_t bytes, void* self);
    static void timing_came(pa_stream* stream, int ok, void* self);
    static void timer_fired(pa_mainloop_api* api, pa_time_event* event, const timeval* when, void* self);
    static void drained(pa_stream* stream, int ok, void* self);

    std::shared_ptr<Shared> shared_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::optional<Playback> playback_;
    std::deque<AskedTone> waiting_;  // taken, not yet placed: the stream's clock is not known yet
    bool ever_open_ = false;
    bool quit_ = false;
    bool failed_ = false;
    bool finishing_ = false;
    bool draining_ = false;
    steady::time_point give_up_at_;
};

void Connection::run() {
    // A late refill or a late rewrite is a hole or a cut tone.
    ask_for_realtime_priority();
    loop_ = pa_mainloop_new();
    if (loop_ == nullptr) {
        fail("no sound server: cannot start its client", true);
    } else {
        connect();
        while (!quit_ && pa_mainloop_iterate(loop_, 1, nullptr) >= 0) after_wake();
        close_stream();
        if (context_ != nullptr) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        {
            // The sink wakes the loop without holding the lock (see play),
            // so the loop stays until the sink has stopped playing.
            std::unique_lock lock(shared_->mutex);
            if (shared_->state == Shared::State::open) shared_->state = Shared::State::failed;
            shared_->changed.wait(lock, [&] { return shared_->finishing; });
            shared_->loop = nullptr;
        }
        pa_mainloop_free(loop_);
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->finished = true;
    }
    shared_->changed.notify_all();
}

void Connection::connect() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Fulgrenix");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "org.fulgrenix.fulgrenix");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "fulgrenix");
    context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), "Fulgrenix", properties);
    pa_proplist_free(properties);
    if (context_ == nullptr) {
        fail("no sound server: cannot start its client", true);
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->loop = loop_;
    }
    pa_context_set_state_callback(context_, context_changed, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        fail(std::string("no sound server: ") + pa_strerror(pa_context_errno(context_)), true);
}

// A fresh stream for tones that came after a silence: the server plays it
// from its first sample at once, and its clock is learnt before any tone
// is laid on it.
void Connection::open_stream() {
    const pa_sample_spec spec{PA_SAMPLE_S16NE, stream_rate, 1};
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, "Alert");
    pa_stream* stream = pa_stream_new_with_proplist(context_, "Alert", &spec, nullptr, properties);
    pa_proplist_free(properties);
    if (stream == nullptr) {
        fail(std::string("the sound server refuses a stream: ") + pa_strerror(pa_context_errno(context_)), false);
        return;
    }
    playback_.emplace();
    playback_->stream = stream;
    pa_stream_set_state_callback(stream, stream_changed, this);
    pa_stream_set_write_callback(stream, stream_wants, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = bytes_in(queued_ahead);
    buffer.prebuf = 0;  // never stop for want of data: the stream's clock runs on
    buffer.minreq = bytes_in(request_size);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    // Early requests: the sink reads only a request's worth ahead.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_EARLY_REQUESTS);
    if (pa_stream_connect_playback(stream, nullptr, &buffer, flags, nullptr, nullptr) < 0)
        fail(std::string("the sound server refuses a stream: ") + pa_strerror(pa_context_errno(context_)), false);
}

void Connection::close_stream() {
    if (!playback_) return;
    if (playback_->timer != nullptr) pa_mainloop_get_api(loop_)->time_free(playback_->timer);
    pa_stream_set_state_callback(playback_->stream, nullptr, nullptr);
    pa_stream_set_write_callback(playback_->stream, nullptr, nullptr);
    pa_stream_disconnect(playback_->stream);
    pa_stream_unref(playback_->stream);
    playback_.reset();
}

// `may_fall_back`: there is no server to talk to at all, and the output
// made in this one's place may play instead.
void Connection::fail(const std::string& why, bool may_fall_back) {
    // One failure is often told twice (pa_context_connect's return and the
    // state change it makes): only the first one counts.
    if (failed_) return;
    failed_ = true;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->state = Shared::State::failed;
        if (shared_->finishing) {
            // Ending anyway: nothing to tell, nothing to fall back on.
        } else if (may_fall_back && !ever_open_ && shared_->make_fallback) {
            shared_->fallback = shared_->make_fallback();
        } else {
            shared_->tell(why);
        }
    }
    shared_->changed.notify_all();
    quit_ = true;
}

void Connection::after_wake() {
    {
        std::lock_guard lock(shared_->mutex);
        while (!shared_->asked.empty()) {
            waiting_.push_back(shared_->asked.front());
            shared_->asked.pop_front();
        }
        finishing_ = shared_->finishing;
    }
    if (!waiting_.empty() && !playback_ && !failed_) open_stream();
    if (!draining_) place_waiting();
    if (finishing_ && !draining_) finish();
    if ((finishing_ || draining_) && steady::now() >= give_up_at_) quit_ = true;
}

// The tones that came are laid on the stream once its clock is known, each
// one latency after it was due, and what the server already holds from
// there on is written anew.
void Connection::place_waiting() {
    if (!playback_ || !playback_->clock.known() || waiting_.empty()) return;
    Playback& p = *playback_;
    const double now = seconds_now();
    for (const AskedTone& asked : waiting_)
        p.tones.place(asked.tone, p.clock.sample_at(asked.due), p.clock.sample_at(now));
    waiting_.clear();
    send(p.tones.take_rewrite());
}

// The last tone is heard to its end: once every tone is placed, the rest
// of it is sent at once, then the server plays out all it holds. Without
// a tone to finish there is nothing to wait for.
void Connection::finish() {
    if (give_up_at_ == steady::time_point{}) give_up_at_ = steady::now() + finish_patience;
    if (!playback_) {
        quit_ = true;
        return;
    }
    if (!waiting_.empty()) return;  // still to be placed
    Playback& p = *playback_;
    const std::int64_t heard = p.heard_now();
    if (!p.ready || p.tones.tones_end() <= heard) {
        quit_ = true;
        return;
    }
    send(p.tones.next(p.tones.tones_end() - std::max(p.tones.sent(), heard), heard));
    draining_ = true;
    if (pa_operation* o = pa_stream_drain(p.stream, drained, this)) pa_operation_unref(o);
}

void Connection::refill(std::size_t bytes) {
    if (draining_ || !playback_) return;
    Playback& p = *playback_;
    send(p.tones.next(static_cast<std::int64_t>(bytes / sample_bytes), p.heard_now()));
}

// Every write names its place in the stream: a rewrite goes back over
// what was sent, and a refill after a late wake-up skips what has played.
void Connection::send(const StreamPiece& piece) {
    if (piece.empty() || !playback_) return;
    pa_stream_write(playback_->stream, piece.samples.data(), piece.samples.size() * sample_bytes, nullptr,
                    piece.first * static_cast<std::int64_t>(sample_bytes), PA_SEEK_ABSOLUTE);
}

// The server's report: which sample of the stream it had handed on, and
// how long the sink takes to play it, at a moment on the wall clock; that
// moment is carried over to the steady clock here.
void Connection::learn_timing() {
    if (!playback_) return;
    const pa_timing_info* t = pa_stream_get_timing_info(playback_->stream);
    if (t == nullptr || t->read_index_corrupt || !t->playing) return;
    timeval wall_now{};
    gettimeofday(&wall_now, nullptr);
    const double at = seconds_now() - (seconds_of(wall_now) - seconds_of(t->timestamp));
    const double heard = static_cast<double>(t->read_index) / sample_bytes -
                         static_cast<double>(t->sink_usec) * 1e-6 * stream_rate;
    playback_->clock.observe(at, heard);
    place_waiting();
}

// Now and then while a stream is open: ask where it is, and close it once
// its tones have long been heard.
void Connection::tick() {
    Playback& p = *playback_;
    if (!finishing_ && waiting_.empty() && p.clock.known() &&
        p.heard_now() > p.tones.tones_end() + samples_in(idle_before_closing)) {
        close_stream();
        return;
    }
    if (pa_operation* o = pa_stream_update_timing_info(p.stream, timing_came, this)) pa_operation_unref(o);
    const milliseconds period = p.clock.known() ? timing_period : first_timing_period;
    pa_context_rttime_restart(context_, p.timer, pa_rtclock_now() + std::chrono::microseconds(period).count());
}

void Connection::context_changed(pa_context* context, void* self) {
    auto* c = static_cast<Connection*>(self);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            c->ever_open_ = true;
            {
                std::lock_guard lock(c->shared_->mutex);
                if (c->shared_->state == Shared::State::opening) c->shared_->state = Shared::State::open;
            }
            c->shared_->changed.notify_all();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            if (c->ever_open_)
                c->fail("the sound server has gone away", false);
            else
                c->fail(std::string("no sound server: ") + pa_strerror(pa_context_errno(context)), true);
            break;
        default: break;
    }
}

void Connection::stream_changed(pa_stream* stream, void* self) {
    auto* c = static_cast<Connection*>(self);
    switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            c->playback_->ready = true;
            c->playback_->timer = pa_context_rttime_new(c->context_, pa_rtclock_now(), timer_fired, c);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            c->fail(std::string("the sound server refuses a stream: ") + pa_strerror(pa_context_errno(c->context_)),
                    false);
            break;
        default: break;
    }
}

void Connection::stream_wants(pa_stream*, std::size_t bytes, void* self) {
    static_cast<Connection*>(self)->refill(bytes);
}

void Connection::timing_came(pa_stream*, int ok, void* self) {
    if (ok) static_cast<Connection*>(self)->learn_timing();
}

void Connection::timer_fired(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    static_cast<Connection*>(self)->tick();
}

void Connection::drained(pa_stream*, int, void* self) { static_cast<Connection*>(self)->quit_ = true; }

class PulseAudio : public AudioSink {
public:
    PulseAudio(AudioNote note, AudioFallback fallback) : shared_(std::make_shared<Shared>()) {
        shared_->note = std::move(note);
        shared_->make_fallback = std::move(fallback);
        server_thread_ = std::thread([shared = shared_] { Connection(shared).run(); });
        watcher_ = std::thread([shared = shared_] {
            std::unique_lock lock(shared->mutex);
            if (!shared->changed.wait_for(lock, sound_server_patience,
                                          [&] { return shared->state != Shared::State::opening || shared->finishing; }))
                shared->tell("the sound server does not answer");
        });
    }

    ~PulseAudio() override {
        std::unique_ptr<AudioSink> fallback;
        bool finished = false;
        {
            std::unique_lock lock(shared_->mutex);
            shared_->finishing = true;
            shared_->wake();
            shared_->changed.notify_all();
            // The server thread gives up by itself after its patience; this
            // is only for a thread still held up inside the client library.
            finished =
                shared_->changed.wait_for(lock, finish_patience + milliseconds(500), [&] { return shared_->finished; });
            shared_->abandoned = true;
            fallback = std::move(shared_->fallback);
        }
        shared_->changed.notify_all();
        watcher_.join();
        if (finished)
            server_thread_.join();
        else
            server_thread_.detach();
    }

    bool play(const Tone& tone) override {
        if (tone.length_ms <= 0 || tone.frequency_hz <= 0) return false;
        AudioSink* fallback = nullptr;
        pa_mainloop* loop = nullptr;
        {
            std::lock_guard lock(shared_->mutex);
            Shared& s = *shared_;
            fallback = s.fallback.get();
            if (fallback == nullptr) {
                if (s.state != Shared::State::open) return false;
                s.asked.push_back({tone, seconds_now() - static_cast<double>(tone.late_us) * 1e-6});
                loop = s.loop;
            }
        }
        if (fallback == nullptr) {
            // Woken after the lock is let go: the server thread, scheduled
            // ahead of this one where it may be, would otherwise wait for it
            // behind whatever else the machine runs.
            if (loop != nullptr) pa_mainloop_wakeup(loop);
            return true;
        }
        // Made once by the server thread and kept until this sink ends.
        return fallback->play(tone);
    }

    bool ready() const override {
        AudioSink* fallback = nullptr;
        {
            std::lock_guard lock(shared_->mutex);
            fallback = shared_->fallback.get();
            if (fallback == nullptr) return shared_->state == Shared::State::open;
        }
        return fallback->ready();
    }

private:
    std::shared_ptr<Shared> shared_;
    std::thread server_thread_;
    std::thread watcher_;
};

}  // namespace

std::unique_ptr<AudioSink> open_pulse_audio(AudioNote note, AudioFallback fallback) {
    return std::make_unique<PulseAudio>(std::move(note), std::move(fallback));
}

}  // namespace host
