/*
 * Checks how host settings are read from environment variables and then put to use. Read hands
 * win::ReadHostSettings a lookup over a map, so each case sees only the variables it names. Any
 * refused value must raise win::HostSettingError, whose message names the variable and what it
 * accepts. MachineOptions is checked against a FixedDisplay that reports fixed metrics. The
 * MachineSettings fixture builds a file system, registry, capture drivers and speaker over a
 * temporary folder, so that ApplyHostSettings can run on them alone.
 */
#include "platform/host/audio.h"
#include "platform/host/display.h"
#include "platform/host/files.h"
#include "platform/win/host_settings.h"
#include "platform/win/machine.h"
#include "platform/win/files.h"
#include "platform/win/last_error.h"
#include "platform/win/registry.h"
#include "platform/win/capture_drivers.h"
#include "platform/win/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace {

using Environment = std::map<std::string, std::string>;

// A name missing from the map gives nullptr, so an unset variable and one set to the empty string
// stay distinct to the reader. The lambda holds env by reference and is used only during this
// call.
win::HostSettings Read(const Environment& env) {
    return win::ReadHostSettings([&env](const char* name) -> const char* {
        const auto it = env.find(name);
        // The returned pointer points into the map's string, which lives until Read returns.
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

// Each case sets one variable alone. The message must hold both the variable's name and the
// accepted form: for example, FULGRENIX_DPI=1000 must cite "from 48 to 480".
TEST(HostSettings, BadValuesAreRefusedNamingTheVariableAndWhatItTakes) {
    struct Case {
        const char* variable;
        const char* value;
        const char* allowed;
    };
    // "wav:" with no file after it is refused just like an unknown output, and "96dpi" shows that
    // a number with trailing text is not taken.
    for (const Case& c :
         {Case{"FULGRENIX_DISPLAY", "x11", "sdl or headless"},
          Case{"FULGRENIX_AUDIO", "speaker", "pulse, sdl, wav:FILE or none"},
          Case{"FULGRENIX_AUDIO", "wav:", "pulse, sdl, wav:FILE or none"},
          Case{"FULGRENIX_DPI", "high", "from 48 to 480"}, Case{"FULGRENIX_DPI", "96dpi", "from 48 to 480"},
          Case{"FULGRENIX_DPI", "1000", "from 48 to 480"},
          Case{"FULGRENIX_SHOW", "hidden", "normal, minimized or maximized"},
          Case{"FULGRENIX_DRIVE_C", "/no/such/folder", "existing folder"}}) {
        // Labels any failure with the variable and value being tried.
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        try {
            Read({{c.variable, c.value}});
            ADD_FAILURE() << "accepted";
        } catch (const win::HostSettingError& e) {
            // Both checks search the message for plain substrings, so the wording around them is
            // free.
            const std::string message = e.what();
            EXPECT_NE(message.find(c.variable), std::string::npos) << message;
            EXPECT_NE(message.find(c.allowed), std::string::npos) << message;
        }
    }
}

// Each case with an empty said is expected to be accepted. "missing" shows the desktop folder need
// not exist yet. "outside drive C" is refused because folder/Bureau is not under folder/C. "on
// drive C" is taken with a non-ASCII name under the drive.
TEST(HostSettings, TheDesktopMustBeAFolderTheMachineCanNameOnDriveC) {
    const std::string folder = host::make_temp_folder("fulgrenix-desktop-");
    // A regular file, so that the "a file" and "under a file" cases have a non-folder in their
    // path.
    std::ofstream(folder + "/notes.txt") << "a file";
    struct Case {
        const char* why;
        std::string drive_c, desktop;
        const char* said;  // "" when it is taken
    };
    // One path component of 300 characters, past the 255 limit that the message cites.
    const std::string deep(300, 'd');
    const Case cases[] = {
        {"relative", "", "Bureau", "absolute"},
        {"a file", "", folder + "/notes.txt", "a file"},
        {"under a file", "", folder + "/notes.txt/Bureau", "a file"},
        {"control characters", "", folder + "/a\x1b]0;x\x07", "control characters"},
        {"too long", "", folder + std::string(2000, '/') + "/" + std::string(4100, 'x'), "too long"},
        {"a name too long", "", folder + "/" + deep, "longer than 255"},
        {"a name Windows refuses", "", folder + "/a|b", "Windows folder name"},
        {"outside drive C", folder + "/C", folder + "/Bureau", "inside drive C"},
        {"missing", "", folder + "/Bureau", ""},
        {"there", "", folder, ""},
        {"on drive C", folder, folder + "/Users/léa/Bureau", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The drive C folder is created first because FULGRENIX_DRIVE_C must name an existing
        // folder, as the first test shows.
        if (!c.drive_c.empty()) std::filesystem::create_directories(c.drive_c);
        Environment env{{"FULGRENIX_DESKTOP", c.desktop}};
        if (!c.drive_c.empty()) env["FULGRENIX_DRIVE_C"] = c.drive_c;
        try {
            Read(env);
            // Fails when a case that expects refusal was accepted, since said is then not empty.
            EXPECT_STREQ(c.said, "") << "taken";
        } catch (const win::HostSettingError& e) {
            const std::string message = e.what();
            // Fails when a case meant to be taken was refused.
            EXPECT_NE(std::string(c.said), "") << message;
            EXPECT_NE(message.find("FULGRENIX_DESKTOP"), std::string::npos) << message;
            EXPECT_NE(message.find(c.said), std::string::npos) << message;
            // The "control characters" value holds an escape byte, and that byte must not reach
            // the message itself.
            EXPECT_EQ(message.find('\x1b'), std::string::npos) << "the value is quoted with its controls written out";
            // The "too long" value runs past 6000 characters, yet the message must stay under 600.
            EXPECT_LT(message.size(), 600u) << "a long value is cut";
        }
    }
    host::remove_tree(folder);
}

// An empty FULGRENIX_SHOW means normal. "minimized" maps to SW_SHOWMINNOACTIVE, which shows the
// window minimized without activating it. A DPI of 0 stands for "not set".
TEST(HostSettings, StartStatesAndDensitiesAreRead) {
    struct Case {
        const char* show;
        int command;
    };
    for (const Case& c : {Case{"", SW_SHOWNORMAL}, Case{"normal", SW_SHOWNORMAL}, Case{"minimized", SW_SHOWMINNOACTIVE},
                          Case{"maximized", SW_SHOWMAXIMIZED}}) {
        SCOPED_TRACE(c.show);
        EXPECT_EQ(Read({{"FULGRENIX_SHOW", c.show}}).show_command, c.command);
    }
    EXPECT_EQ(Read({}).dpi, 0);
    EXPECT_EQ(Read({{"FULGRENIX_DPI", ""}}).dpi, 0) << "empty counts as unset";
    EXPECT_EQ(Read({{"FULGRENIX_DPI", "144"}}).dpi, 144);
}

// Only metrics() carries data. The other overrides do nothing: create_window always returns 1 and
// wait_event never reports an event.
class FixedDisplay : public host::Display {
public:
    explicit FixedDisplay(host::DisplayMetrics m) : m_(m) {}
    host::DisplayMetrics metrics() const override { return m_; }
    host::WindowId create_window(const host::WindowSpec&) override { return 1; }
    void destroy_window(host::WindowId) override {}
    void set_title(host::WindowId, const std::string&) override {}
    void move_window(host::WindowId, int, int) override {}
    void resize_window(host::WindowId, int, int) override {}
    void show_window(host::WindowId) override {}
    void hide_window(host::WindowId) override {}
    void minimize_window(host::WindowId) override {}
    void restore_window(host::WindowId) override {}
    void raise_window(host::WindowId) override {}
    void present(host::WindowId, const std::uint8_t*, int, int, std::size_t,
                 const std::vector<host::PixelRect>&) override {}
    bool wait_event(std::int64_t, host::DisplayEvent&) override { return false; }

private:
    host::DisplayMetrics m_;
};

// Headless gives 1024 x 768 at 96 unless a density is set. A set density wins over the display's
// own. A display density of 0 or 3000 falls back to 96, while width and height still come from the
// display; for example, {800, 600, 3000} gives 800 x 600 at 96.
TEST(HostSettings, TheScreenComesFromTheDisplayAndTheDensitySetting) {
    struct Case {
        const char* name;
        bool has_display;
        host::DisplayMetrics display;
        int dpi_setting;
        int width, height, dpi;
    };
    for (const Case& c :
         {Case{"headless", false, {}, 0, 1024, 768, 96}, Case{"headless, set", false, {}, 120, 1024, 768, 120},
          Case{"a display", true, {1920, 1080, 144}, 0, 1920, 1080, 144},
          Case{"the setting first", true, {1920, 1080, 144}, 96, 1920, 1080, 96},
          Case{"a display that gives no density", true, {1280, 1024, 0}, 0, 1280, 1024, 96},
          Case{"an absurd density", true, {800, 600, 3000}, 0, 800, 600, 96}}) {
        SCOPED_TRACE(c.name);
        win::HostSettings settings;
        settings.dpi = c.dpi_setting;
        FixedDisplay display(c.display);
        // A null display pointer is how the headless cases are asked.
        const win::SystemOptions o = win::MachineOptions(settings, c.has_display ? &display : nullptr);
        // Every case expects the real clock.
        EXPECT_EQ(o.clock, win::ClockKind::Real);
        EXPECT_EQ(o.screen_width, c.width);
        EXPECT_EQ(o.screen_height, c.height);
        EXPECT_EQ(o.dpi, c.dpi);
    }
}

// Members are built in declaration order, and files takes last_error, so last_error has to be
// declared before it. The temporary folder is made before each test and removed after it.
class MachineSettings : public ::testing::Test {
protected:
    MachineSettings() : folder(host::make_temp_folder("fulgrenix-settings-")) {}
    ~MachineSettings() override { host::remove_tree(folder); }
    std::string folder;
    // The subsystems the settings set up, on their own.
    void Apply(const win::HostSettings& settings) {
        win::ApplyHostSettings(files, registry, capture_drivers, speaker, settings);
    }
    win::LastError last_error;
    win::FileSystem files{last_error};
    win::Registry registry;
    win::CaptureDrivers capture_drivers;
    win::Speaker speaker;
};

// Audio is "none" so only the camera can fail. A still picture that does not exist must stop the
// start with a message naming FULGRENIX_CAMERA. After that, a WAV file in a folder that does not
// exist must be refused too.
TEST_F(MachineSettings, ACameraOrSoundFileThatCannotBeOpenedStopsTheStart) {
    win::HostSettings settings;
    settings.audio = "none";
    settings.camera = "still:" + folder + "/missing.png";
    try {
        Apply(settings);
        ADD_FAILURE() << "accepted";
    } catch (const win::HostSettingError& e) {
        EXPECT_NE(std::string(e.what()).find("FULGRENIX_CAMERA"), std::string::npos) << e.what();
    }
    settings.camera = "none";
    settings.audio = "wav:" + folder + "/no/folder.wav";
    EXPECT_THROW(Apply(settings), win::HostSettingError);
}

// "storm:8x6" must yield frames 8 pixels wide. The HWND is a made-up value handed to Attach,
// Connect and StateOf.
TEST_F(MachineSettings, TheCheckedCameraIsTheOneTheProgramConnects) {
    win::HostSettings settings;
    settings.audio = "none";
    settings.camera = "storm:8x6";
    Apply(settings);
    ASSERT_EQ(capture_drivers.Count(), 1u);
    const HWND window = reinterpret_cast<HWND>(0x1234);
    capture_drivers.Attach(window);
    // Connected twice: the second one opens the camera anew.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(capture_drivers.Connect(window, 0));
        host::Frame frame;
        ASSERT_TRUE(capture_drivers.StateOf(window)->camera->grab(0, frame));
        EXPECT_EQ(frame.width, 8);
    }
}

// setenv and unsetenv are POSIX, and both variables are put back before the final checks.
TEST_F(MachineSettings, AMachineWithoutASoundDeviceGoesSilent) {
    // No sound server, and a driver that no machine has: nothing can open.
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because the pointer getenv returned may not stay valid after the setenv below.
    const std::string saved = before != nullptr ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const char* server_before = std::getenv("PULSE_SERVER");
    const std::string server_saved = server_before != nullptr ? server_before : "";
    setenv("PULSE_SERVER", ("unix:" + folder + "/no-server-here").c_str(), 1);
    win::HostSettings settings;
    settings.camera = "none";
    // Catches what is written to stderr, so the note that the machine went silent can be searched.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(Apply(settings));
    // The device opens in the background: by the end of its patience the
    // machine has said, one way or the other, that it is silent.
    std::this_thread::sleep_for(host::sound_server_patience + std::chrono::seconds(1));
    const std::string note = testing::internal::GetCapturedStderr();
    if (before != nullptr)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    if (server_before != nullptr)
        setenv("PULSE_SERVER", server_saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    EXPECT_NE(note.find("silent"), std::string::npos) << note;
    // Once silent, the output's play must report failure.
    EXPECT_FALSE(speaker.Output().play({550, 0, 100}));
}

}  // namespace
