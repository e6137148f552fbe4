// The sound server output: against a private PulseAudio server whose null
// sink is recorded, against a server that takes the connection and never
// answers, and with no server at all (where the default setting falls back
// to the sound device through SDL).

#include "platform/host/audio.h"
#include "platform/host/files.h"
#include "platform/host/pulse_audio.h"
#include "platform/host/realtime_thread.h"

#include "support/program_run.h"
#include "support/wav_analysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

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

std::string Found(const char* program) {
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (access((std::string(folder) + program).c_str(), X_OK) == 0) return std::string(folder) + program;
    return "";
}

bool WaitUntilReady(const host::AudioSink& output) {
    for (int i = 0; i < 200 && !output.ready(); ++i) std::this_thread::sleep_for(50ms);
    return output.ready();
}

std::vector<std::int16_t> ReadRaw(const std::string& path) {
    std::vector<std::int16_t> samples;
    std::ifstream in(path, std::ios::binary);
    for (char bytes[2]; in.read(bytes, 2);)
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[0]) |
                                                    (static_cast<std::uint8_t>(bytes[1]) << 8)));
    return samples;
}

std::vector<testing_support::SoundRun> Runs(std::vector<std::int16_t> samples, int rate) {
    testing_support::WavContent wav;
    wav.format = 1;
    wav.channels = 1;
    wav.sample_rate = rate;
    wav.bits_per_sample = 16;
    wav.samples = std::move(samples);
    return testing_support::FindSoundRuns(wav, 5.0);
}

// pulseaudio on a socket of its own, its default sink a null sink; the
// variables that point a client at it are set while it lives.
class PrivatePulseServer {
public:
    static constexpr int rate = 48000;
    static constexpr const char* sink = "fulgrenix_test";

    // The sink rests once nothing has played for a second, as a desktop's
    // does after a few.
    PrivatePulseServer() : folder_(host::make_temp_folder("fulgrenix-pulse-")), socket_(folder_ + "/native") {
        std::filesystem::create_directories(folder_ + "/daemon");
        const std::string script = folder_ + "/default.pa";
        std::ofstream(script) << "load-module module-null-sink sink_name=" << sink << " rate=" << rate
                              << " channels=1\nset-default-sink " << sink
                              << "\nload-module module-suspend-on-idle timeout=1"
                              << "\nload-module module-native-protocol-unix socket=" << socket_
                              << " auth-anonymous=1\n";
        daemon_.emplace("/usr/bin/env",
                        std::vector<std::string>{"-u", "PULSE_SERVER", "HOME=" + folder_, "XDG_RUNTIME_DIR=" + folder_,
                                                 "XDG_CONFIG_HOME=" + folder_, "PULSE_RUNTIME_PATH=" + folder_,
                                                 "PULSE_STATE_PATH=" + folder_, Found("pulseaudio"), "-n", "-F", script,
                                                 "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                                 "--disable-shm=yes", "--log-target=stderr"},
                        folder_ + "/daemon");
        server_.emplace("PULSE_SERVER", "unix:" + socket_);
        cookie_.emplace("PULSE_COOKIE", folder_ + "/cookie");
        for (int i = 0; i < 200 && !answers(); ++i) std::this_thread::sleep_for(50ms);
        // A desktop's sound server is scheduled ahead of ordinary work. Left
        // behind it on a loaded test machine, its protocol thread takes a
        // tone in 15 to 30 ms late, after the sink has played past the
        // tone's start: the server's lateness, not the output's. Where the
        // system allows it, that thread runs at the priority the server
        // gives its sink's thread (it sets itself back to an ordinary one
        // as it starts, so only now).
        if (const std::string chrt = Found("chrt"); !chrt.empty())
            testing_support::RunProgram(chrt, {"-r", "-p", "5", std::to_string(daemon_->pid())}, folder_);
    }
    ~PrivatePulseServer() {
        server_.reset();
        cookie_.reset();
        daemon_->signal(SIGTERM);
        daemon_->wait();
        host::remove_tree(folder_);
    }

    bool answers() const { return pactl({"info"}).has_value(); }
    // What `pactl ARGS` prints; nothing when it fails.
    std::optional<std::string> pactl(const std::vector<std::string>& args) const {
        const std::string pactl = Found("pactl");
        if (pactl.empty()) return std::nullopt;
        const auto run = testing_support::RunProgram(pactl, args, folder_);
        if (run.status != 0) return std::nullopt;
        return run.out;
    }
    // The streams playing on the server, one line each.
    std::string streams() const { return pactl({"list", "short", "sink-inputs"}).value_or("?"); }
    bool sink_rests() const {
        return pactl({"list", "short", "sinks"}).value_or("").find("SUSPENDED") != std::string::npos;
    }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_, socket_;
    std::optional<testing_support::RunningProgram> daemon_;
    std::optional<ScopedSetting> server_, cookie_;
};

// The sink's monitor recorded from now until stop().
class Recording {
public:
    explicit Recording(const std::string& folder) : folder_(folder + "/recording") {
        std::filesystem::create_directories(folder_);
        recorder_.emplace(
            Found("parec"),
            std::vector<std::string>{std::string("--device=") + PrivatePulseServer::sink + ".monitor", "--rate=48000",
                                     "--channels=1", "--format=s16le", "--latency-msec=5", "--raw"},
            folder_);
        // Running once samples come.
        for (int i = 0; i < 200 && std::filesystem::file_size(folder_ + "/program.out") == 0; ++i)
            std::this_thread::sleep_for(20ms);
    }
    std::vector<std::int16_t> stop() {
        recorder_->signal(SIGTERM);
        recorder_->wait();
        return ReadRaw(folder_ + "/program.out");
    }

private:
    std::string folder_;
    std::optional<testing_support::RunningProgram> recorder_;
};

class SoundServer : public testing::Test {
protected:
    void SetUp() override {
        if (Found("pulseaudio").empty() || Found("parec").empty() || Found("pactl").empty())
            GTEST_SKIP() << "PulseAudio and its tools are not installed";
        server_.emplace();
        ASSERT_TRUE(server_->answers()) << "the private PulseAudio server does not answer";
    }
    std::optional<PrivatePulseServer> server_;
};

// The program can end right after its last Beep has returned, while the
// tail of that tone has still to be heard: it is heard to its end, as one
// whole tone, and the end waits no longer than that.
TEST_F(SoundServer, AToneIsHeardToItsEndWhenTheOutputClosesAtOnce) {
    std::vector<std::string> notes;
    auto output = host::open_audio("pulse", [&notes](const std::string& why) { notes.push_back(why); });
    ASSERT_TRUE(WaitUntilReady(*output));
    Recording recording(server_->folder());
    ASSERT_TRUE(output->play({550, 0, 300}));
    const auto closing = steady::now();
    output.reset();
    const auto closed = steady::now() - closing;
    std::this_thread::sleep_for(200ms);
    const auto runs = Runs(recording.stop(), PrivatePulseServer::rate);

    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].sample_count, PrivatePulseServer::rate * 3 / 10, 5);
    EXPECT_NEAR(runs[0].frequency_hz, 550, 2);
    EXPECT_GE(closed, 250ms) << "closed before the tone was heard";
    EXPECT_LT(closed, 2s);
}

TEST_F(SoundServer, TonesFollowingEachOtherKeepTheirLengthsAndPause) {
    auto output = host::open_audio("pulse");
    ASSERT_TRUE(WaitUntilReady(*output));
    Recording recording(server_->folder());
    // Asked for back to back, as Beep's caller does: the second tone waits
    // for the first, then comes 50 ms after it ends. Like that caller, this
    // thread waits boosted where the system allows it, so a busy machine
    // does not stretch the pause.
    host::boost_thread();
    struct Unboost {
        ~Unboost() { host::drop_thread_boost(); }
    } unboost;
    const auto began = steady::now();
    ASSERT_TRUE(output->play({550, 0, 100}));
    ASSERT_TRUE(output->play({880, 100, 100}));
    std::this_thread::sleep_until(began + 250ms);
    ASSERT_TRUE(output->play({550, 250, 200}));
    std::this_thread::sleep_for(500ms);
    const auto runs = Runs(recording.stop(), PrivatePulseServer::rate);

    ASSERT_EQ(runs.size(), 2u) << "the first two tones make one run";
    const int ms = PrivatePulseServer::rate / 1000;
    EXPECT_NEAR(runs[0].sample_count, 200 * ms, 5);
    EXPECT_NEAR(runs[1].sample_count, 200 * ms, 5);
    // The pause comes from this thread's sleep, which may wake late.
    const auto pause = runs[1].first_sample - (runs[0].first_sample + runs[0].sample_count);
    EXPECT_GE(pause, 48 * ms);
    EXPECT_LE(pause, 60 * ms);
}

// Beep(550, 100), Sleep(50), Beep(550, 400) on a thread that may not be
// scheduled ahead of ordinary work: it wakes up late for the second tone,
// which its clock still says is due 150 ms after the first. The tone is
// laid where it was due, so the pause stays 50 ms.
TEST_F(SoundServer, ATonesCallerThatWakesUpLateDoesNotMoveIt) {
    auto output = host::open_audio("pulse");
    ASSERT_TRUE(WaitUntilReady(*output));
    Recording recording(server_->folder());
    const int ms = PrivatePulseServer::rate / 1000;
    const auto session = steady::now();
    for (const auto late : {0ms, 30ms, 70ms}) {
        SCOPED_TRACE(std::to_string(late.count()) + " ms late");
        const auto began = steady::now();
        const std::int64_t start_ms = std::chrono::duration_cast<std::chrono::milliseconds>(began - session).count();
        ASSERT_TRUE(output->play({550, start_ms, 100}));
        std::this_thread::sleep_until(began + 150ms + late);
        host::Tone second{550, start_ms + 150, 400};
        second.late_us = std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - began - 150ms).count();
        ASSERT_TRUE(output->play(second));
        std::this_thread::sleep_for(1s);
    }
    const auto runs = Runs(recording.stop(), PrivatePulseServer::rate);
    ASSERT_EQ(runs.size(), 6u);
    for (std::size_t i = 0; i < runs.size(); i += 2) {
        EXPECT_NEAR(runs[i].sample_count, 100 * ms, 5);
        EXPECT_NEAR(runs[i + 1].sample_count, 400 * ms, 5);
        EXPECT_NEAR(runs[i + 1].first_sample - (runs[i].first_sample + runs[i].sample_count), 50 * ms, 2 * ms)
            << "double beep " << i / 2;
    }
}

// While no tone is due the output holds no stream on the server, so the
// server's device can rest and neither side spends anything on silence;
// the next tone is whole all the same.
TEST_F(SoundServer, WithNoToneDueTheServerIsLeftToRest) {
    auto output = host::open_audio("pulse");
    ASSERT_TRUE(WaitUntilReady(*output));
    auto wait_for = [](auto condition) {
        for (int i = 0; i < 100 && !condition(); ++i) std::this_thread::sleep_for(100ms);
        return condition();
    };
    EXPECT_TRUE(wait_for([&] { return server_->streams().empty() && server_->sink_rests(); }))
        << "streams: " << server_->streams();
    ASSERT_TRUE(output->play({550, 0, 100}));
    EXPECT_TRUE(wait_for([&] { return !server_->streams().empty(); })) << "no stream for the tone";
    // Some seconds after the tone, all rests again.
    EXPECT_TRUE(wait_for([&] { return server_->streams().empty() && server_->sink_rests(); }))
        << "streams: " << server_->streams();

    Recording recording(server_->folder());
    ASSERT_TRUE(output->play({550, 5000, 300}));
    std::this_thread::sleep_for(600ms);
    const auto runs = Runs(recording.stop(), PrivatePulseServer::rate);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].sample_count, PrivatePulseServer::rate * 3 / 10, 5);
}

// A server that takes the connection and then says nothing, as a hung
// sound daemon does: the output is not waited for, the session is told
// once that it is silent, and the end does not wait for it either.
TEST(SoundServerOutput, AServerThatNeverAnswersHoldsNothingUp) {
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
    ScopedSetting server("PULSE_SERVER", "unix:" + path);

    for (const char* setting : {"pulse", ""}) {
        SCOPED_TRACE(std::string("setting '") + setting + "'");
        std::promise<std::string> told;
        auto note = told.get_future();
        const auto began = steady::now();
        std::unique_ptr<host::AudioSink> output =
            host::open_audio(setting, [&told](const std::string& why) { told.set_value(why); });
        EXPECT_LT(steady::now() - began, 1s) << "the start waited for the server";
        const int held = accept(listener, nullptr, nullptr);
        EXPECT_GE(held, 0);
        EXPECT_FALSE(output->ready());
        EXPECT_FALSE(output->play({550, 0, 100}));
        ASSERT_EQ(note.wait_for(host::sound_server_patience * 4), std::future_status::ready);
        EXPECT_EQ(note.get(), "the sound server does not answer");
        EXPECT_FALSE(output->ready());
        output.reset();
        EXPECT_LT(steady::now() - began, host::sound_server_patience * 4);
        if (held >= 0) close(held);
    }
    close(listener);
    std::filesystem::remove(path);
}

TEST(SoundServerOutput, WithNoServerThereThePulseSettingSaysSoAtOnce) {
    ScopedSetting server("PULSE_SERVER",
                         "unix:" + (std::filesystem::temp_directory_path() / "fulgrenix-nobody").string());
    std::promise<std::string> told;
    auto note = told.get_future();
    const auto output = host::open_audio("pulse", [&told](const std::string& why) { told.set_value(why); });
    ASSERT_EQ(note.wait_for(host::sound_server_patience / 2), std::future_status::ready);
    EXPECT_EQ(note.get().rfind("no sound server: ", 0), 0u);
    EXPECT_FALSE(output->ready());
    EXPECT_FALSE(output->play({550, 0, 100}));
}

// A server that is not there fails the connection more than once (the
// connect call and the state change both say so): the fallback is made
// once, or two sound devices would be opened and closed at the same time.
TEST(SoundServerOutput, WithNoServerTheFallbackIsMadeOnce) {
    ScopedSetting server("PULSE_SERVER",
                         "unix:" + (std::filesystem::temp_directory_path() / "fulgrenix-nobody").string());
    std::atomic<int> made{0};
    {
        const auto output = host::open_pulse_audio({}, [&made] {
            ++made;
            return host::open_audio("none", {});
        });
        for (int i = 0; i < 100 && made == 0; ++i) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms);  // whatever other failure would come
    }
    EXPECT_EQ(made, 1);
}

// The desktop's own output, with no sound server: the sound device through
// SDL plays instead (here SDL's file-writing driver, read back).
TEST(SoundServerOutput, WithNoServerTheDefaultPlaysThroughTheSoundDevice) {
    ScopedSetting server("PULSE_SERVER",
                         "unix:" + (std::filesystem::temp_directory_path() / "fulgrenix-nobody").string());
    const auto path = std::filesystem::temp_directory_path() /
                      ("fulgrenix-fallback-" + std::to_string(std::random_device{}()) + ".raw");
    ScopedSetting driver("SDL_AUDIODRIVER", "disk");
    ScopedSetting file("SDL_DISKAUDIOFILE", path.string());
    std::vector<std::string> notes;
    std::vector<testing_support::SoundRun> runs;
    {
        const auto output = host::open_audio("", [&notes](const std::string& why) { notes.push_back(why); });
        ASSERT_TRUE(WaitUntilReady(*output));
        ASSERT_TRUE(output->play({550, 0, 100}));
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(50ms);
            const auto written = ReadRaw(path.string());
            runs = Runs(written, 48000);
            if (!runs.empty() &&
                runs.back().first_sample + runs.back().sample_count + 4800 < static_cast<std::int64_t>(written.size()))
                break;
        }
    }
    std::filesystem::remove(path);
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].sample_count, 4800, 5);
    EXPECT_NEAR(runs[0].frequency_hz, 550, 15);
}

}  // namespace
