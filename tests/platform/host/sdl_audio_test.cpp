// The desktop's sound device: played through SDL's file-writing audio
// driver so that what the device was given can be read back, and opened
// against a sound server that never answers.

#include "platform/host/audio.h"
#include "platform/host/sdl_audio.h"

#include "support/wav_analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <future>
#include <random>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

bool WaitUntilReady(const host::AudioSink& device) {
    for (int i = 0; i < 200 && !device.ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return device.ready();
}

testing_support::WavContent ReadRaw(const std::filesystem::path& path, int sample_rate) {
    testing_support::WavContent content;
    content.format = 1;
    content.channels = 1;
    content.sample_rate = sample_rate;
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
    const int rate = 48000;  // the driver takes the rate asked for
    {
        const std::unique_ptr<host::AudioSink> device = host::open_audio("sdl");
        ASSERT_TRUE(WaitUntilReady(*device));
        EXPECT_FALSE(device->play({550, 0, 0}));
        ASSERT_TRUE(device->play({550, 0, 100}));
        // The driver writes at the pace of a real device: wait until the
        // tone and some silence after it have gone through.
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const testing_support::WavContent written = ReadRaw(path, rate);
            runs = testing_support::FindSoundRuns(written, 20.0);
            if (!runs.empty() && runs.back().first_sample + runs.back().sample_count + rate / 10 <
                                     static_cast<std::int64_t>(written.samples.size()))
                break;
        }
    }
    std::filesystem::remove(path);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].sample_count, rate / 10, 2);
    EXPECT_NEAR(runs[0].frequency_hz, 550, 15);
}

// A server that takes the connection and then says nothing, as a hung
// sound daemon does: the device is not waited for, the session is told
// once that it is silent, and the end does not wait for it either.
TEST(SoundDevice, AServerThatNeverAnswersHoldsNothingUp) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("fulgrenix-mute-" + std::to_string(std::random_device{}())))
            .string();
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    ScopedSetting driver("SDL_AUDIODRIVER", "pulseaudio");
    ScopedSetting server("PULSE_SERVER", "unix:" + path);

    std::promise<std::string> told;
    auto note = told.get_future();
    const auto began = std::chrono::steady_clock::now();
    {
        std::unique_ptr<host::AudioSink> device =
            host::open_audio("sdl", [&told](const std::string& why) { told.set_value(why); });
        // The connection is made, and stays unanswered.
        const int held = accept(listener, nullptr, nullptr);
        EXPECT_GE(held, 0);
        EXPECT_FALSE(device->ready());
        EXPECT_FALSE(device->play({550, 0, 100}));
        ASSERT_EQ(note.wait_for(host::sound_server_patience * 4), std::future_status::ready);
        EXPECT_EQ(note.get(), "the sound server does not answer");
        EXPECT_FALSE(device->ready());
        device.reset();
        // Gone without waiting for the server: well before the minute a
        // client library may give it.
        EXPECT_LT(std::chrono::steady_clock::now() - began, host::sound_server_patience * 4);
        if (held >= 0) close(held);
    }
    close(listener);
    std::filesystem::remove(path);
}

TEST(SoundDevice, NoDeviceAtAllIsToldOnce) {
    ScopedSetting driver("SDL_AUDIODRIVER", "no-such-driver");
    std::promise<std::string> told;
    auto note = told.get_future();
    const std::unique_ptr<host::AudioSink> device =
        host::open_audio("sdl", [&told](const std::string& why) { told.set_value(why); });
    ASSERT_EQ(note.wait_for(host::sound_server_patience * 4), std::future_status::ready);
    EXPECT_EQ(note.get().rfind("no sound system", 0), 0u);
    EXPECT_FALSE(device->ready());
    EXPECT_FALSE(device->play({550, 0, 100}));
}

}  // namespace
