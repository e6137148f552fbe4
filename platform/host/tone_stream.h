#pragma once
// Tones laid on an endless stream of samples that a sound output keeps
// queued on its server ahead of what is being heard. A tone lands one
// constant latency after the sample heard when it was asked for; since the
// stream already holds silence there, the samples from the tone's start to
// the end of what was sent are sent again, and the server's copy is
// overwritten. Pure bookkeeping, without a server: the PulseAudio output
// (pulse_audio.h) feeds it timing reports and sends what it returns.

#include "platform/host/audio.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace host {

// Stream samples against the steady clock, learnt from the server's
// timing reports ("sample N was being heard at time T", in seconds). Each
// report gives the moment sample 0 was heard, T - N / rate; the median of
// the last few is taken, so one late or odd report moves nothing, and the
// estimate still follows a device whose clock runs a little fast or slow,
// or a stream the server has shifted.
class StreamClock {
public:
    explicit StreamClock(int rate);

    void observe(double at_seconds, double heard_sample);
    // Whether a report has come.
    bool known() const { return !starts_.empty(); }
    // The sample heard at `at_seconds`; 0 before any report.
    double sample_at(double at_seconds) const;

    static constexpr std::size_t reports_kept = 9;

private:
    int rate_;
    std::deque<double> starts_;  // newest last
    double start_ = 0;
};

// A run of samples to send, beginning at stream sample `first`.
struct StreamPiece {
    std::int64_t first = 0;
    std::vector<std::int16_t> samples;

    bool empty() const { return samples.empty(); }
    std::int64_t end() const { return first + static_cast<std::int64_t>(samples.size()); }
};

class ToneStream {
public:
    // `latency`: how long after it is due a tone starts; `lead`: how far
    // ahead of what is heard a tone must land at the least, what is sooner
    // having perhaps gone on to the device already.
    ToneStream(int rate, std::int64_t latency_samples, std::int64_t lead_samples);

    int rate() const { return rate_; }
    std::int64_t latency() const { return latency_; }

    // Places `tone`, which was due when sample `due` was being heard and is
    // handed over while sample `heard` is (later, when its caller woke up
    // late): `latency` samples after `due`, yet at least `lead` after
    // `heard`, and never over the tone before it. A tone that follows the
    // one before within chain_window_ms of its start is spaced from it by
    // the caller's clock instead (Tone::start_ms), so that neither the
    // estimate's small wanderings nor a first tone that had to start late
    // stretch or shorten the pause between them. Returns the first sample,
    // or -1 for a tone of no length or frequency.
    std::int64_t place(const Tone& tone, double due, double heard);

    static constexpr std::int64_t chain_window_ms = 2000;
    // Beyond this the caller's clock and the stream disagree (the stream
    // was moved): the stream's own estimate is taken. Within it, a first
    // tone that had to start late (a stream slow to open) moves no pause.
    static constexpr std::int64_t chain_tolerance_ms = 150;

    // The samples already sent that tones placed since the last call have
    // changed: from the earliest such tone's first sample to the end of
    // what was sent. Empty when nothing sent has changed.
    StreamPiece take_rewrite();

    // The next `count` samples after those sent, starting no earlier than
    // `not_before`: a stream that ran past what it was given (a late
    // refill) is taken up where it is, not refilled behind.
    StreamPiece next(std::int64_t count, std::int64_t not_before = 0);

    // Samples sent so far (the stream position of the next one).
    std::int64_t sent() const { return sent_; }
    // Where the last tone placed ends; 0 before the first.
    std::int64_t tones_end() const { return tones_end_; }

private:
    struct Placed {
        std::int64_t first = 0;
        std::int64_t count = 0;
        int frequency_hz = 0;
        std::int64_t start_ms = 0;  // on the caller's clock
        std::int64_t end() const { return first + count; }
    };

    StreamPiece render(std::int64_t from, std::int64_t to) const;
    void forget_played(std::int64_t before);

    int rate_;
    std::int64_t latency_;
    std::int64_t lead_;
    std::deque<Placed> tones_;
    std::int64_t sent_ = 0;
    std::int64_t tones_end_ = 0;
    bool placed_any_ = false;
    Placed last_;
    bool changed_ = false;
    std::int64_t changed_from_ = 0;
};

}  // namespace host
