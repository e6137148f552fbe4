// The desktop's sound device, played through SDL's file-writing audio
// driver so that what the device was given can be read back.

#include "platform/host/audio.h"

#include "support/wav_analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

namespace {

class ScopedSetting {
public:
    ScopedSetting(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedSetting() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

testing_support::WavContent ReadRaw(const std::filesystem::path& path) {
    testing_support::WavContent content;
    content.format = 1;
    content.channels = 1;
    content.sample_rate = host::default_sample_rate;
    content.bits_per_sample = 16;
    std::ifstream in(path, std::ios::binary);
    for (char bytes[2]; in.read(bytes, 2);)
        content.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[0]) |
                                                            (static_cast<std::uint8_t>(bytes[1]) << 8)));
    return content;
}

TEST(SoundDevice, PlaysEachToneAsASineOfItsFrequencyAndLength) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("fulgrenix-device-" + std::to_string(std::random_device{}()) + ".raw");
    ScopedSetting driver("SDL_AUDIODRIVER", "disk");
    ScopedSetting file("SDL_DISKAUDIOFILE", path.string());
    std::vector<testing_support::SoundRun> runs;
    {
        const std::unique_ptr<host::AudioSink> device = host::open_audio("sdl");
        EXPECT_FALSE(device->play({550, 0, 0}));
        ASSERT_TRUE(device->play({550, 0, 100}));
        // The driver writes at the pace of a real device: wait until the
        // tone and some silence after it have gone through.
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const testing_support::WavContent written = ReadRaw(path);
            runs = testing_support::FindSoundRuns(written, 20.0);
            if (!runs.empty() && runs.back().first_sample + runs.back().sample_count + 4410 <
                                     static_cast<std::int64_t>(written.samples.size()))
                break;
        }
    }
    std::filesystem::remove(path);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].sample_count, 4410, 2);
    EXPECT_NEAR(runs[0].frequency_hz, 550, 15);
}

}  // namespace
