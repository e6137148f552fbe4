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
#include <mutex>
#include <string>
#include <thread>

#include <sys/time.h>

namespace host {
namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int stream_rate = 48000;
constexpr std::size_t sample_bytes = sizeof(std::int16_t);
// Silence queued on the server ahead of what is heard: this side may wake
// up this late without the server running dry.
constexpr milliseconds queued_ahead{150};
// The server asks for more each time this much has played, and reads no
// further ahead than this into what it holds, so a tone written a few
// milliseconds ahead of what is heard still finds the silence it replaces.
constexpr milliseconds request_size{5};
// A tone starts this long after it was due: time enough for it to reach
// the server and land beyond what the server has read.
// A caller late by up to the difference between the two still has its
// tone start where it was due.
constexpr milliseconds tone_latency{12};
// A tone handed over late lands no sooner than this ahead of what is heard.
constexpr milliseconds tone_lead{6};
// How often the server is asked which sample is being heard.
constexpr milliseconds timing_period{50};
// At the end, a tone still playing is given this long to finish.
constexpr milliseconds finish_patience{1500};

constexpr std::int64_t samples_in(milliseconds d) { return d.count() * stream_rate / 1000; }
constexpr std::uint32_t bytes_in(milliseconds d) { return static_cast<std::uint32_t>(samples_in(d) * sample_bytes); }

double seconds_of(steady::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }
double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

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
    StreamClock clock{stream_rate};
    ToneStream tones{stream_rate, samples_in(tone_latency), samples_in(tone_lead)};

    void tell(const std::string& why) {
        if (noted || abandoned || !note) return;
        noted = true;
        note(why);
    }
    void wake() {
        if (loop != nullptr) pa_mainloop_wakeup(loop);
    }
    std::int64_t heard_now() const { return std::llround(clock.sample_at(seconds_of(steady::now()))); }
};

// The server thread: every libpulse call of the output is made here.
class Connection {
public:
    explicit Connection(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void run();

private:
    void connect();
    void start_stream();
    void fail(const std::string& why);
    void after_wake();
    void begin_finish();
    void refill(std::size_t bytes);
    void send(const StreamPiece& piece);
    void learn_timing();
    void close();

    static void context_changed(pa_context* context, void* self);
    static void stream_changed(pa_stream* stream, void* self);
    static void stream_wants(pa_stream* stream, std::size_t bytes, void* self);
    static void timing_came(pa_stream* stream, int ok, void* self);
    static void timer_fired(pa_mainloop_api* api, pa_time_event* event, const timeval* when, void* self);
    static void drained(pa_stream* stream, int ok, void* self);

    std::shared_ptr<Shared> shared_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* timer_ = nullptr;
    bool stream_ready_ = false;
    bool ever_open_ = false;
    bool quit_ = false;
    bool failed_ = false;
    bool draining_ = false;
    steady::time_point give_up_at_;
};

void Connection::run() {
    // A late refill or a late rewrite is a hole or a cut tone.
    ask_for_realtime_priority();
    loop_ = pa_mainloop_new();
    if (loop_ == nullptr) {
        fail("no sound server: cannot start its client");
    } else {
        connect();
        while (!quit_ && pa_mainloop_iterate(loop_, 1, nullptr) >= 0) after_wake();
        close();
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
        fail("no sound server: cannot start its client");
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->loop = loop_;
    }
    pa_context_set_state_callback(context_, context_changed, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        fail(std::string("no sound server: ") + pa_strerror(pa_context_errno(context_)));
}

void Connection::start_stream() {
    const pa_sample_spec spec{PA_SAMPLE_S16NE, stream_rate, 1};
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, "Alert");
    stream_ = pa_stream_new_with_proplist(context_, "Alert", &spec, nullptr, properties);
    pa_proplist_free(properties);
    if (stream_ == nullptr) {
        fail(std::string("the sound server refuses a stream: ") + pa_strerror(pa_context_errno(context_)));
        return;
    }
    pa_stream_set_state_callback(stream_, stream_changed, this);
    pa_stream_set_write_callback(stream_, stream_wants, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = bytes_in(queued_ahead);
    buffer.prebuf = 0;  // never stop for want of data: the stream's clock runs on
    buffer.minreq = bytes_in(request_size);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    // Early requests: the sink reads only a request's worth ahead.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_EARLY_REQUESTS);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0)
        fail(std::string("the sound server refuses a stream: ") + pa_strerror(pa_context_errno(context_)));
}

void Connection::fail(const std::string& why) {
    // One failure is often told twice (pa_context_connect's return and the
    // state change it makes): only the first one counts.
    if (failed_) return;
    failed_ = true;
    {
        std::lock_guard lock(shared_->mutex);
        const bool was_open = ever_open_;
        shared_->state = Shared::State::failed;
        if (shared_->finishing) {
            // Ending anyway: nothing to tell, nothing to fall back on.
        } else if (!was_open && shared_->make_fallback) {
            shared_->fallback = shared_->make_fallback();
        } else {
            shared_->tell(was_open ? "the sound server has gone away" : why);
        }
    }
    shared_->changed.notify_all();
    quit_ = true;
}

void Connection::after_wake() {
    StreamPiece rewrite;
    bool finishing = false;
    {
        std::lock_guard lock(shared_->mutex);
        if (stream_ready_ && !draining_) rewrite = shared_->tones.take_rewrite();
        finishing = shared_->finishing;
    }
    send(rewrite);
    if (finishing && !draining_) begin_finish();
    if (draining_ && steady::now() >= give_up_at_) quit_ = true;
}

// The last tone is heard to its end: the rest of it is sent at once, then
// the server plays out all it holds. Without a tone to finish there is
// nothing to wait for.
void Connection::begin_finish() {
    if (!stream_ready_) {
        quit_ = true;
        return;
    }
    StreamPiece rest;
    {
        std::lock_guard lock(shared_->mutex);
        Shared& s = *shared_;
        if (s.tones.tones_end() <= s.heard_now()) {
            quit_ = true;
            return;
        }
        const std::int64_t heard = s.heard_now();
        rest = s.tones.next(s.tones.tones_end() - std::max(s.tones.sent(), heard), heard);
    }
    send(rest);
    draining_ = true;
    give_up_at_ = steady::now() + finish_patience;
    if (pa_operation* o = pa_stream_drain(stream_, drained, this)) pa_operation_unref(o);
}

void Connection::refill(std::size_t bytes) {
    if (draining_) return;
    StreamPiece piece;
    {
        std::lock_guard lock(shared_->mutex);
        piece = shared_->tones.next(static_cast<std::int64_t>(bytes / sample_bytes), shared_->heard_now());
    }
    send(piece);
}

// Every write names its place in the stream: a rewrite goes back over
// what was sent, and a refill after a late wake-up skips what has played.
void Connection::send(const StreamPiece& piece) {
    if (piece.empty() || stream_ == nullptr) return;
    pa_stream_write(stream_, piece.samples.data(), piece.samples.size() * sample_bytes, nullptr,
                    piece.first * static_cast<std::int64_t>(sample_bytes), PA_SEEK_ABSOLUTE);
}

// The server's report: which sample of the stream it had handed on, and
// how long the sink takes to play it, at a moment on the wall clock; that
// moment is carried over to the steady clock here.
void Connection::learn_timing() {
    const pa_timing_info* t = pa_stream_get_timing_info(stream_);
    if (t == nullptr || t->read_index_corrupt || !t->playing) return;
    timeval wall_now{};
    gettimeofday(&wall_now, nullptr);
    const double at = seconds_of(steady::now()) - (seconds_of(wall_now) - seconds_of(t->timestamp));
    const double heard = static_cast<double>(t->read_index) / sample_bytes -
                         static_cast<double>(t->sink_usec) * 1e-6 * stream_rate;
    bool opened = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->clock.observe(at, heard);
        if (shared_->state == Shared::State::opening) {
            shared_->state = Shared::State::open;
            opened = true;
        }
    }
    if (opened) {
        ever_open_ = true;
        shared_->changed.notify_all();
    }
}

void Connection::close() {
    if (timer_ != nullptr) pa_mainloop_get_api(loop_)->time_free(timer_);
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    {
        // The sink wakes the loop without holding the lock (see play), so
        // the loop stays until the sink has stopped playing.
        std::unique_lock lock(shared_->mutex);
        if (shared_->state == Shared::State::open) shared_->state = Shared::State::failed;
        shared_->changed.wait(lock, [&] { return shared_->finishing; });
        shared_->loop = nullptr;
    }
    pa_mainloop_free(loop_);
}

void Connection::context_changed(pa_context* context, void* self) {
    auto* c = static_cast<Connection*>(self);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: c->start_stream(); break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            c->fail(std::string("no sound server: ") + pa_strerror(pa_context_errno(context)));
            break;
        default: break;
    }
}

void Connection::stream_changed(pa_stream* stream, void* self) {
    auto* c = static_cast<Connection*>(self);
    switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            c->stream_ready_ = true;
            c->timer_ = pa_context_rttime_new(c->context_, pa_rtclock_now(), timer_fired, c);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            c->fail(std::string("the sound server refuses a stream: ") + pa_strerror(pa_context_errno(c->context_)));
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

void Connection::timer_fired(pa_mainloop_api*, pa_time_event* event, const timeval*, void* self) {
    auto* c = static_cast<Connection*>(self);
    if (pa_operation* o = pa_stream_update_timing_info(c->stream_, timing_came, c)) pa_operation_unref(o);
    pa_context_rttime_restart(c->context_, event, pa_rtclock_now() + std::chrono::microseconds(timing_period).count());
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
                const double now = seconds_of(steady::now());
                s.tones.place(tone, s.clock.sample_at(now - static_cast<double>(tone.late_us) * 1e-6),
                              s.clock.sample_at(now));
                loop = s.loop;
            }
        }
        if (fallback == nullptr) {
            // Woken after the lock is let go: the server thread, scheduled
            // ahead of this one, would otherwise wait for it behind whatever
            // else the machine runs.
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
