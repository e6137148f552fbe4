/*
 * Turns server timing reports into stream positions, then lays tones on the stream and renders
 * them. place records each tone no earlier than the previous one's end, so tones_ stays in stream
 * order, and it marks any sent samples the tone now covers. take_rewrite renders those marked
 * samples again, and next renders fresh ones. Tones wholly behind both the sent samples and any
 * pending rewrite are dropped.
 */
#include "platform/host/tone_stream.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace host {
namespace {

// The same level as the WAV writer's tones: a little under half of full scale.
constexpr double tone_amplitude = 16000.0;

}  // namespace

// ---- StreamClock

StreamClock::StreamClock(int rate) : rate_(rate) {}

void StreamClock::observe(double at_seconds, double heard_sample) {
    // At 48000 Hz, sample 96000 heard at 10.0 s puts sample 0 at 8.0 s.
    starts_.push_back(at_seconds - heard_sample / rate_);
    if (starts_.size() > reports_kept) starts_.pop_front();
    std::vector<double> sorted(starts_.begin(), starts_.end());
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    // The median is found on a copy because starts_ must keep arrival order for the oldest report
    // to be dropped. With an even count, the upper middle value is taken.
    std::nth_element(sorted.begin(), middle, sorted.end());
    start_ = *middle;
}

double StreamClock::sample_at(double at_seconds) const { return known() ? (at_seconds - start_) * rate_ : 0.0; }

// ---- ToneStream

ToneStream::ToneStream(int rate, std::int64_t latency_samples, std::int64_t lead_samples)
    : rate_(rate), latency_(latency_samples), lead_(lead_samples) {}

std::int64_t ToneStream::place(const Tone& asked, double due, double heard) {
    if (asked.frequency_hz <= 0 || asked.length_ms <= 0) return -1;
    std::int64_t wanted = std::llround(due) + latency_;
    const std::int64_t since_ms = asked.start_ms - last_.start_ms;
    if (placed_any_ && since_ms >= 0 && since_ms <= chain_window_ms) {
        // Rounded samples since the last tone's start: 250 ms at 48000 Hz gives (250 * 48000 +
        // 500) / 1000 = 12000.
        const std::int64_t spaced = last_.first + (since_ms * rate_ + 500) / 1000;
        if (std::abs(spaced - wanted) <= chain_tolerance_ms * rate_ / 1000) wanted = spaced;
    }
    Placed tone;
    // Not below tones_end_, so tones never overlap and stay sorted by first sample, which render's
    // early break relies on.
    tone.first = std::max<std::int64_t>({wanted, std::llround(heard) + lead_, tones_end_});
    tone.count = (asked.length_ms * rate_ + 500) / 1000;
    tone.frequency_hz = asked.frequency_hz;
    tone.start_ms = asked.start_ms;
    tones_.push_back(tone);
    tones_end_ = tone.end();
    placed_any_ = true;
    last_ = tone;
    // Keeps the earliest overwritten sample across calls until take_rewrite sends it.
    if (tone.first < sent_) {
        changed_from_ = changed_ ? std::min(changed_from_, tone.first) : tone.first;
        changed_ = true;
    }
    return tone.first;
}

StreamPiece ToneStream::take_rewrite() {
    if (!changed_) return {};
    changed_ = false;
    StreamPiece piece = render(changed_from_, sent_);
    forget_played(sent_);
    return piece;
}

StreamPiece ToneStream::next(std::int64_t count, std::int64_t not_before) {
    const std::int64_t from = std::max(sent_, not_before);
    StreamPiece piece = render(from, from + std::max<std::int64_t>(count, 0));
    sent_ = piece.end();
    // While a rewrite is pending, tones from its start must be kept for render.
    forget_played(changed_ ? std::min(changed_from_, sent_) : sent_);
    return piece;
}

StreamPiece ToneStream::render(std::int64_t from, std::int64_t to) const {
    StreamPiece piece;
    piece.first = from;
    if (to <= from) return piece;
    piece.samples.assign(static_cast<std::size_t>(to - from), 0);
    for (const Placed& t : tones_) {
        if (t.first >= to) break;
        const double step = 2.0 * std::numbers::pi * t.frequency_hz / rate_;
        // Phase counts from the tone's own first sample, so a rewrite repeats exactly what was
        // sent before.
        for (std::int64_t s = std::max(from, t.first); s < std::min(to, t.end()); ++s)
            piece.samples[static_cast<std::size_t>(s - from)] = static_cast<std::int16_t>(
                std::lround(tone_amplitude * std::sin(step * static_cast<double>(s - t.first))));
    }
    return piece;
}

// Tones that end before `before` can never be sent again: a later tone
// starts after them, so no rewrite reaches back that far.
void ToneStream::forget_played(std::int64_t before) {
    while (!tones_.empty() && tones_.front().end() <= before) tones_.pop_front();
}

}  // namespace host
