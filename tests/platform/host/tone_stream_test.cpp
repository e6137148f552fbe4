// Tones laid on a stream that is kept queued ahead of what is heard: the
// pieces the stream hands out are applied, at their places, to a model of
// the server's buffer, and the buffer is then measured as a recording
// would be.

#include "platform/host/tone_stream.h"

#include "support/wav_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr std::int64_t kLatency = 384;  // 8 ms
constexpr std::int64_t kLead = 192;     // 4 ms
constexpr std::int64_t kRequest = 240;  // the server asks for 5 ms at a time
constexpr std::int64_t kAhead = 7200;   // and keeps 150 ms queued

// What the server holds: each piece overwrites the samples at its place,
// as a write with an absolute seek does.
struct ServerBuffer {
    std::vector<std::int16_t> samples;

    void apply(const host::StreamPiece& piece) {
        if (piece.empty()) return;
        if (samples.size() < static_cast<std::size_t>(piece.end()))
            samples.resize(static_cast<std::size_t>(piece.end()));
        std::copy(piece.samples.begin(), piece.samples.end(), samples.begin() + piece.first);
    }

    std::vector<testing_support::SoundRun> runs() const {
        testing_support::WavContent wav;
        wav.format = 1;
        wav.channels = 1;
        wav.sample_rate = kRate;
        wav.bits_per_sample = 16;
        wav.samples = samples;
        return testing_support::FindSoundRuns(wav, 5.0);
    }
};

// A stream played at the rate, refilled by the server's requests: `heard`
// is the sample being played; the server asks for more whenever it holds
// less than kAhead beyond it.
struct PlayedStream {
    host::ToneStream tones{kRate, kLatency, kLead};
    ServerBuffer server;
    std::int64_t heard = 0;

    void play_for(std::int64_t samples) {
        for (const std::int64_t end = heard + samples; heard < end;) {
            heard = std::min(end, heard + kRequest);
            while (tones.sent() < heard + kAhead) server.apply(tones.next(kRequest, heard));
        }
    }
    // A beep due `late` samples ago (its caller's clock reads the stream's
    // time in milliseconds).
    std::int64_t beep(std::int64_t length_ms, std::int64_t late = 0) {
        const host::Tone tone{550, (heard - late) * 1000 / kRate, length_ms};
        const std::int64_t first = tones.place(tone, static_cast<double>(heard - late), static_cast<double>(heard));
        server.apply(tones.take_rewrite());
        return first;
    }
};

TEST(ToneStream, TheDoubleBeepLandsOneLatencyAfterItsCallsWithItsLengthsAndPause) {
    PlayedStream stream;
    stream.play_for(kRate / 2);
    const std::int64_t asked = stream.heard;
    const std::int64_t first = stream.beep(100);
    EXPECT_EQ(first, asked + kLatency);
    stream.play_for(kRate * 150 / 1000);  // Beep(550, 100), then Sleep(50)
    const std::int64_t second = stream.beep(400);
    EXPECT_EQ(second, first + kRate * 150 / 1000);
    stream.play_for(kRate);

    const auto runs = stream.server.runs();
    ASSERT_EQ(runs.size(), 2u);
    // The sine is at zero on a tone's first sample, so a run is found from
    // the second one.
    EXPECT_NEAR(runs[0].first_sample, first, 2);
    EXPECT_NEAR(runs[0].sample_count, kRate / 10, 3);
    EXPECT_NEAR(runs[1].first_sample - (runs[0].first_sample + runs[0].sample_count), kRate / 20, 3);
    EXPECT_NEAR(runs[1].sample_count, kRate * 4 / 10, 3);
    for (const auto& run : runs) EXPECT_NEAR(run.frequency_hz, 550, 1);
}

// The second beep's caller woke up late from its pause: the tone still
// starts where it was due while that is far enough ahead of what is heard,
// and otherwise as soon after as can be.
TEST(ToneStream, AToneHandedOverLateStartsWhereItWasDueIfItStillCan) {
    struct Case {
        const char* what;
        std::int64_t late;
        std::int64_t lands;  // after the sample heard when it is handed over
    };
    for (const Case& c : {Case{"on time", 0, kLatency}, Case{"2 ms late", 96, kLatency - 96},
                          Case{"just in time", kLatency - kLead, kLead}, Case{"10 ms late", 480, kLead}}) {
        SCOPED_TRACE(c.what);
        PlayedStream stream;
        stream.play_for(kRate / 10);
        const std::int64_t first = stream.beep(100);
        stream.play_for(kRate * 150 / 1000 + c.late);
        const std::int64_t second = stream.beep(400, c.late);
        EXPECT_EQ(second, stream.heard + c.lands);
        EXPECT_EQ(second - first,
                  std::max<std::int64_t>(kRate * 150 / 1000, kRate * 150 / 1000 + c.late - kLatency + kLead));
        stream.play_for(kRate);
        const auto runs = stream.server.runs();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_NEAR(runs[1].sample_count, kRate * 4 / 10, 3) << "the late tone is whole";
    }
}

// Beep(550, 100), Sleep(50), Beep(550, 400): the second tone is spaced
// from the first by its caller's clock, 150 ms, whatever the stream's
// estimate says of it within reason: the estimate may have moved a little
// between the two, or the first tone may have had to start late.
TEST(ToneStream, AToneThatFollowsKeepsItsCallersSpacingFromTheOneBefore) {
    constexpr std::int64_t spacing = kRate * 150 / 1000;
    struct Case {
        const char* what;
        std::int64_t first_late;  // how late the first tone was handed over
        std::int64_t start_ms;    // of the second, by its caller's clock
        std::int64_t due;         // of the second, by the stream's estimate
        bool spaced;              // from the first, rather than from its estimate
    };
    for (const Case& c :
         {Case{"the estimate moved 1.5 ms", 0, 1150, 10000 + spacing - 72, true},
          Case{"the first tone started 5 ms late", 5 * kRate / 1000 + kLatency, 1150, 10000 + spacing, true},
          Case{"3 s on: too long after to be spaced from it", 0, 4000, 10000 + 3 * kRate, false},
          Case{"the first tone started 100 ms late", 100 * kRate / 1000 + kLatency, 1150, 10000 + spacing, true},
          Case{"the stream has moved 200 ms", 0, 1150, 10000 + spacing + 200 * kRate / 1000, false}}) {
        SCOPED_TRACE(c.what);
        host::ToneStream tones(kRate, kLatency, kLead);
        const std::int64_t first = tones.place({550, 1000, 100}, 10000.0, static_cast<double>(10000 + c.first_late));
        EXPECT_EQ(first, std::max(10000 + kLatency, 10000 + c.first_late + kLead));
        const std::int64_t second =
            tones.place({550, c.start_ms, 400}, static_cast<double>(c.due), static_cast<double>(c.due));
        EXPECT_EQ(second, c.spaced ? first + spacing : c.due + kLatency);
    }
}

// A tone is a sine of its frequency from phase 0 over its whole length,
// though its head was sent as a rewrite and its tail as later refills.
TEST(ToneStream, ARewrittenToneIsOneUnbrokenSine) {
    PlayedStream stream;
    stream.play_for(1000);
    const std::int64_t first = stream.beep(400);
    stream.play_for(kRate);
    const std::int64_t count = kRate * 4 / 10;
    const double step = 2.0 * std::numbers::pi * 550 / kRate;
    int worst = 0;
    for (std::int64_t n = 0; n < count; ++n) {
        const int expected = static_cast<int>(std::lround(16000.0 * std::sin(step * static_cast<double>(n))));
        worst = std::max(worst, std::abs(stream.server.samples[static_cast<std::size_t>(first + n)] - expected));
    }
    EXPECT_EQ(worst, 0);
    EXPECT_EQ(stream.server.samples[static_cast<std::size_t>(first - 1)], 0);
    EXPECT_EQ(stream.server.samples[static_cast<std::size_t>(first + count)], 0);
}

TEST(ToneStream, ARewriteRunsFromTheToneToTheEndOfWhatWasSent) {
    struct Case {
        const char* what;
        std::int64_t sent;          // samples already sent when the tone is asked for
        std::int64_t heard;         // the sample being heard then
        std::int64_t rewrite_from;  // -1: nothing to send again
    };
    for (const Case& c : {Case{"the tone lands in queued silence", 7200, 0, kLatency},
                          Case{"the tone lands beyond what was sent", 200, 0, -1},
                          Case{"the tone starts exactly where the sending stopped", kLatency, 0, -1}}) {
        SCOPED_TRACE(c.what);
        host::ToneStream tones(kRate, kLatency, kLead);
        tones.next(c.sent);
        ASSERT_EQ(tones.place({550, 0, 100}, static_cast<double>(c.heard), static_cast<double>(c.heard)),
                  c.heard + kLatency);
        const host::StreamPiece rewrite = tones.take_rewrite();
        if (c.rewrite_from < 0) {
            EXPECT_TRUE(rewrite.empty());
        } else {
            EXPECT_EQ(rewrite.first, c.rewrite_from);
            EXPECT_EQ(rewrite.end(), c.sent);
        }
        EXPECT_TRUE(tones.take_rewrite().empty()) << "a rewrite is handed out once";
        EXPECT_EQ(tones.sent(), c.sent) << "a rewrite adds nothing to the stream";
    }
}

TEST(ToneStream, TwoTonesPlacedBeforeTheRewriteIsTakenAreSentInOnePiece) {
    host::ToneStream tones(kRate, kLatency, kLead);
    tones.next(kAhead);
    const std::int64_t first = tones.place({550, 0, 20}, 0.0, 0.0);
    const std::int64_t second = tones.place({880, 50, 20}, 2400.0, 2400.0);
    const host::StreamPiece rewrite = tones.take_rewrite();
    EXPECT_EQ(rewrite.first, first);
    EXPECT_EQ(rewrite.end(), kAhead);
    EXPECT_EQ(second, 2400 + kLatency);
    // Both are in it, each with its own frequency: 550 Hz has 11 rising
    // zero crossings in 20 ms, 880 Hz about 17.6.
    ServerBuffer server;
    server.apply(rewrite);
    const auto runs = server.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0].frequency_hz, 550, 30);
    EXPECT_NEAR(runs[1].frequency_hz, 880, 50);
}

TEST(ToneStream, AToneAskedForDuringTheOneBeforeWaitsForItsEnd) {
    host::ToneStream tones(kRate, kLatency, kLead);
    const std::int64_t first = tones.place({550, 0, 100}, 0.0, 0.0);
    EXPECT_EQ(tones.place({550, 10, 100}, 480.0, 480.0), first + kRate / 10);
    EXPECT_EQ(tones.tones_end(), first + 2 * kRate / 10);
}

TEST(ToneStream, TonesWithoutLengthOrFrequencyAreNotPlaced) {
    host::ToneStream tones(kRate, kLatency, kLead);
    tones.next(kAhead);
    EXPECT_EQ(tones.place({550, 0, 0}, 0.0, 0.0), -1);
    EXPECT_EQ(tones.place({0, 0, 100}, 0.0, 0.0), -1);
    EXPECT_TRUE(tones.take_rewrite().empty());
    EXPECT_EQ(tones.tones_end(), 0);
}

// The server played on past everything it was given (this side woke up
// far too late): the stream takes up where the server is, and a tone
// asked for then is whole.
TEST(ToneStream, AfterARunDryTheStreamGoesOnFromWhereItIsHeard) {
    PlayedStream stream;
    stream.play_for(kRate / 10);
    stream.heard += kRate / 2;  // half a second without a refill
    const std::int64_t late = stream.heard;
    const host::StreamPiece piece = stream.tones.next(kRequest, late);
    EXPECT_EQ(piece.first, late);
    stream.server.apply(piece);
    stream.play_for(kRate / 10);
    const std::int64_t first = stream.beep(100);
    stream.play_for(kRate / 2);
    const auto runs = stream.server.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].first_sample, first, 2);
    EXPECT_NEAR(runs[0].sample_count, kRate / 10, 3);
}

// ---- StreamClock

TEST(StreamClock, GivesTheSampleHeardAtAnyMomentFromTheReports) {
    host::StreamClock clock(kRate);
    EXPECT_FALSE(clock.known());
    const double began = 1000.25;  // steady-clock seconds when sample 0 was heard
    for (int i = 0; i < 5; ++i) {
        const double at = began + 0.5 + 0.05 * i;
        clock.observe(at, (at - began) * kRate);
    }
    ASSERT_TRUE(clock.known());
    EXPECT_NEAR(clock.sample_at(began + 2.0), 2.0 * kRate, 0.01);
}

// A report that comes late or odd (a reply held up on a busy machine, a
// clock read at the wrong moment) moves nothing; a stream the server has
// really moved is followed within a few reports.
TEST(StreamClock, OneOddReportMovesNothingAndAShiftedStreamIsFollowed) {
    host::StreamClock clock(kRate);
    const double began = 50.0;
    double at = began;
    auto report = [&](double shift_seconds) {
        at += 0.05;
        clock.observe(at, (at - began - shift_seconds) * kRate);
    };
    for (int i = 0; i < 8; ++i) report(0.0);
    report(0.030);  // 30 ms off
    EXPECT_NEAR(clock.sample_at(at), (at - began) * kRate, 0.01);
    report(-0.010);
    EXPECT_NEAR(clock.sample_at(at), (at - began) * kRate, 0.01);

    // The stream now plays 20 ms behind where it was.
    for (std::size_t i = 0; i < host::StreamClock::reports_kept / 2 + 1; ++i) report(0.020);
    EXPECT_NEAR(clock.sample_at(at), (at - began - 0.020) * kRate, 0.01);
}

}  // namespace
