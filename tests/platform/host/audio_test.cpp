/*
 * Tests the host audio outputs: the ToneRecorder, which keeps each tone and works out the silences
 * between them, the tone renderer's rounding to whole samples, and the WAV file writer. The
 * writer's files are read back through the support WAV parser and its sound-run finder. The
 * AudioFiles fixture gives each test a temporary folder of its own and removes it with all its
 * contents afterwards. The last test opens outputs by setting, including settings that must be
 * refused.
 */
#include "platform/host/wav_file_audio.h"

#include "support/wav_analysis.h"

#include "support/tone_printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::FindSoundRuns;
using testing_support::ReadWav;

class AudioFiles : public ::testing::Test {
protected:
    AudioFiles() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name plus a random number keep folders of different tests and of repeated
        // runs apart.
        folder = std::filesystem::temp_directory_path() /
                 ("fulgrenix-audio-" + std::string(info->name()) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    ~AudioFiles() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

TEST(ToneRecorder, KeepsTonesAndTheGapsBetweenThemByTheClock) {
    host::ToneRecorder recorder;
    EXPECT_TRUE(recorder.play({550, 1000, 100}));
    recorder.play({550, 1150, 400});
    // 1150 + 400 = 1550, so this tone begins exactly as the last one ends and adds no silence.
    recorder.play({880, 1550, 20});  // straight after: no gap
    recorder.play({440, 2000, 10});
    EXPECT_EQ(recorder.tones(),
              (std::vector<host::Tone>{{550, 1000, 100}, {550, 1150, 400}, {880, 1550, 20}, {440, 2000, 10}}));
    // Each silence is a start and a length: the tone ending at 1000 + 100 = 1100 and the next at
    // 1150 give {1100, 50}; 1550 + 20 = 1570 up to 2000 gives {1570, 430}.
    EXPECT_EQ(recorder.silences(), (std::vector<host::Silence>{{1100, 50}, {1570, 430}}));
}

TEST(RenderTone, LengthIsRoundedToWholeSamplesAndTheToneStartsAtZero) {
    struct Case {
        std::int64_t ms;
        int rate;
        std::size_t samples;
    };
    // Samples are milliseconds times rate over 1000, to whole samples: 1 ms at 44100 is 44.1,
    // giving 44; 3 ms is 132.3, giving 132; 0 ms gives an empty tone.
    for (const Case& c : std::vector<Case>{{100, 44100, 4410},
                                           {400, 44100, 17640},
                                           {50, 44100, 2205},
                                           {1, 44100, 44},
                                           {3, 44100, 132},
                                           {0, 44100, 0},
                                           {100, 8000, 800}}) {
        const auto samples = host::render_tone(550, c.ms, c.rate);
        EXPECT_EQ(samples.size(), c.samples) << c.ms << " ms at " << c.rate;
        if (!samples.empty()) {
            EXPECT_EQ(samples[0], 0);
        }
    }
}

TEST_F(AudioFiles, WavFileOfOneAlertHoldsBothTonesAtTheirFrequencyAndLengths) {
    const auto path = folder / "alert.wav";
    {
        // The inner scope ends the writer before the file is read back.
        host::WavFileAudio wav(path.string());
        EXPECT_TRUE(wav.play({550, 7341, 100}));
        EXPECT_TRUE(wav.play({550, 7491, 400}));
    }
    const auto content = ReadWav(path);
    EXPECT_EQ(content.format, 1);
    EXPECT_EQ(content.channels, 1);
    EXPECT_EQ(content.sample_rate, 44100);
    EXPECT_EQ(content.bits_per_sample, 16);
    // Starts with the first tone and ends with the last: 550 ms.
    EXPECT_EQ(content.samples.size(), 24255u);
    // The RIFF size counts the 36 header bytes after it plus two bytes per 16-bit mono sample; 550
    // ms at 44100 is 24255 samples.
    EXPECT_EQ(content.riff_size, 36u + 2u * 24255u);

    const auto runs = FindSoundRuns(content);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(content.Ms(runs[0].first_sample), 0.0, 0.1);
    EXPECT_NEAR(content.Ms(runs[0].sample_count), 100.0, 0.1);
    // The gap is 7491 − (7341 + 100) = 50 ms between the end of the first run and the start of the
    // second.
    EXPECT_NEAR(content.Ms(runs[1].first_sample - runs[0].first_sample - runs[0].sample_count), 50.0, 0.1);
    EXPECT_NEAR(content.Ms(runs[1].sample_count), 400.0, 0.1);
    for (const auto& run : runs) {
        EXPECT_NEAR(run.frequency_hz, 550.0, 0.05);
        EXPECT_GT(run.peak, 8000) << "clearly audible";
        EXPECT_LT(run.peak, 32767) << "no clipping";
    }
    // The pause is digital silence.
    for (std::int64_t i = runs[0].first_sample + runs[0].sample_count + 1; i < runs[1].first_sample - 1; ++i)
        ASSERT_EQ(content.samples[static_cast<std::size_t>(i)], 0) << "sample " << i;
}

TEST_F(AudioFiles, WavFileIsCompleteAfterEveryToneAndPlacesTonesByTheirStartTime) {
    const auto path = folder / "running.wav";
    host::WavFileAudio wav(path.string());
    // The constructor already writes a header, so a file with no tones parses as zero samples.
    EXPECT_EQ(ReadWav(path).samples.size(), 0u) << "a valid empty file from the start";
    wav.play({5000, 0, 1});  // 44.1 samples, rounded to 44
    EXPECT_EQ(ReadWav(path).samples.size(), 44u);
    // A 1 ms tone every 2 ms: rounding each gap on its own would drift by a
    // tenth of a sample per tone.
    for (int k = 1; k <= 10; ++k) wav.play({5000, 2 * k, 1});
    const auto content = ReadWav(path);
    const auto runs = FindSoundRuns(content, 0.5);
    ASSERT_EQ(runs.size(), 11u);
    EXPECT_EQ(runs.back().first_sample, 882 + 1) << "at 20 ms, the tone's first sample being 0";
    // The last tone starts at 20 ms, sample 882, and lasts 44 samples; placing it from its start
    // time keeps 882 exact instead of summing ten rounded gaps.
    EXPECT_EQ(wav.sample_count(), 882 + 44);
    EXPECT_EQ(content.samples.size(), 882u + 44u);
}

TEST_F(AudioFiles, SettingsChooseTheOutput) {
    // The silent output accepts the tone but reports that nothing was played.
    EXPECT_FALSE(host::open_audio("none")->play({550, 0, 100}));
    const auto path = folder / "chosen.wav";
    auto wav = host::open_audio("wav:" + path.string());
    EXPECT_TRUE(wav->play({550, 0, 100}));
    EXPECT_EQ(ReadWav(path).samples.size(), 4410u);
    // An empty path, unknown names, a name in the wrong case and a file in a folder that does not
    // exist all throw AudioError.
    for (const std::string& bad :
         std::vector<std::string>{"wav:", "speaker", "Pulse", "wav:" + (folder / "missing" / "x.wav").string()})
        EXPECT_THROW(host::open_audio(bad), host::AudioError) << bad;
}

}  // namespace
