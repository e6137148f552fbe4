// Which output a setting opens, from the one table of sound outputs.

#include "platform/host/audio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// The setting that names each backend.
std::string SettingFor(const host::AudioBackend& backend, const std::filesystem::path& file) {
    const std::string name = backend.name;
    return name == "wav" ? "wav:" + file.string() : name;
}

TEST(AudioBackends, OnlyTheServerAndTheDeviceAreChosenUnnamed) {
    struct Expected {
        const char* name;
        bool available;
    };
    // The default tries the sound server first, then the device; the file
    // writer needs a file, and silence is never a default one falls into.
    const std::vector<Expected> expected = {{"pulse", true}, {"sdl", true}, {"wav", false}, {"none", false}};
    const std::vector<host::AudioBackend>& backends = host::audio_backends();
    ASSERT_EQ(backends.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::string(backends[i].name), expected[i].name) << i;
        EXPECT_EQ(backends[i].available(), expected[i].available) << expected[i].name;
    }
}

TEST(AudioBackends, TheSilentOutputPlaysNothingAndSaysSo) {
    for (const host::AudioBackend& backend : host::audio_backends()) {
        if (std::string(backend.name) != "none") continue;
        const std::unique_ptr<host::AudioSink> silent = backend.create("none", {}, {});
        ASSERT_NE(silent, nullptr);
        EXPECT_FALSE(silent->ready());
        EXPECT_FALSE(silent->play({550, 0, 100}));
        return;
    }
    ADD_FAILURE() << "no silent output";
}

// Each backend takes its own setting and no other, so a setting can never
// open the wrong output; the refusals come before anything is opened.
TEST(AudioBackends, EachTakesOnlyTheSettingThatNamesIt) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("fulgrenix-backend-" + std::to_string(std::random_device{}()) + ".wav");
    const std::vector<host::AudioBackend>& backends = host::audio_backends();
    for (const host::AudioBackend& backend : backends) {
        for (const host::AudioBackend& other : backends) {
            if (&other == &backend) continue;
            EXPECT_THROW(backend.create(SettingFor(other, file), {}, {}), host::AudioError)
                << backend.name << " took " << SettingFor(other, file);
        }
        // Something after a name that takes nothing is refused as well.
        if (std::string(backend.name) != "wav") {
            EXPECT_THROW(host::open_audio(std::string(backend.name) + ":x"), host::AudioError) << backend.name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(file));

    // The file writer opened through its setting writes the file named.
    EXPECT_TRUE(host::open_audio("wav:" + file.string())->play({550, 0, 100}));
    EXPECT_GT(std::filesystem::file_size(file), 44u);
    std::filesystem::remove(file);
}

}  // namespace
