#include "tools/beep_counter.h"

namespace {
// The double beep's two tones lie 50 ms apart; alerts lie at least half a
// second apart.
constexpr std::int64_t kLongestGapInAlertMs = 200;
}  // namespace

BeepCounter::BeepCounter(std::unique_ptr<host::AudioSink> output)
    : output_(output ? std::move(output) : std::make_unique<host::SilentAudio>()) {}

bool BeepCounter::play(const host::Tone& tone) {
    if (tones_ == 0 || tone.start_ms - last_end_ms_ > kLongestGapInAlertMs) ++alerts_;
    ++tones_;
    last_end_ms_ = tone.end_ms();
    return output_->play(tone);
}
