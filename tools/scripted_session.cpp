#include "tools/scripted_session.h"

#include "app/Unit26.h"
#include "app/launch.h"
#include "app/startup.h"
#include "command_line/command_line.h"
#include "platform/host/camera.h"
#include "platform/host/wav_file_audio.h"

#include <iostream>
#include "platform/host/files.h"
#include "platform/host/terminal.h"
#include "platform/vcl/Locator.h"
#include "platform/win/clock.h"
#include "platform/win/message_pump.h"
#include "platform/win/sound.h"
#include "platform/win/input_calls.h"
#include "platform/win/machine.h"
#include "platform/win/operator.h"
#include "platform/win/screen.h"
#include "platform/win/stop_signals.h"
#include "platform/win/winuser.h"
#include "tools/beep_counter.h"
#include "tools/error_box_operator.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

// How long the operator waits after "Stop": the alert comes half a second
// after the last flash and lasts about as long.
constexpr std::int64_t kLastAlertMs = 1000;

// Photo files by name, with what tells a rewritten one from an old one.
using PhotoFiles = std::map<std::string, std::pair<fs::file_time_type, std::uintmax_t>>;

PhotoFiles ListPhotos(const fs::path& folder) {
    PhotoFiles photos;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != 13 || !name.ends_with(".jpeg") || !it->is_regular_file()) continue;
        if (name.find_first_not_of("0123456789") != 8) continue;
        std::error_code e1, e2;
        photos[name] = {fs::last_write_time(it->path(), e1), fs::file_size(it->path(), e2)};
    }
    return photos;
}

int WrittenSince(const PhotoFiles& before, const PhotoFiles& after) {
    int n = 0;
    for (const auto& [name, stamp] : after) {
        const auto old = before.find(name);
        if (old == before.end() || old->second != stamp) ++n;
    }
    return n;
}

// How much virtual time passes between two looks for a stop signal.
constexpr std::int64_t kSignalStepMs = 100;

// Lets the program run for `ms`: on the virtual clock time jumps whenever
// the loop is idle; on the real one the thread sleeps until the next timer.
// `done` may end the wait early; it is asked after each `step_ms` of
// virtual time, and between messages on the real clock.
void Pass(win::Machine& machine, std::int64_t ms, const std::function<bool()>& done, std::int64_t step_ms) {
    machine.Pump().RunUntil(machine.NowMs() + ms, done, step_ms);
}

// The level as Label3 shows it, e.g. 60 for "60%"; -1 when it reads otherwise.
int ShownLevel() {
    const std::string caption = Form26->Label3->Caption();
    if (caption.size() < 2 || caption.back() != '%') return -1;
    try {
        return std::stoi(caption.substr(0, caption.size() - 1));
    } catch (const std::exception&) {
        return -1;
    }
}

void SetLevel(win::Operator& person, int percent) {
    person.Click("TrackBar1");  // the keyboard goes to the slider
    person.PressKey(VK_HOME);
    // Page Down lowers the level two points at a time, Down one.
    for (int step = 0; step < 200 && ShownLevel() != percent; ++step) {
        const int shown = ShownLevel();
        if (shown < 0) break;
        if (shown - percent >= 2)
            person.PressKey(VK_NEXT);
        else if (shown > percent)
            person.PressKey(VK_DOWN);
        else
            person.PressKey(VK_UP);
    }
    if (ShownLevel() != percent)
        throw std::runtime_error("the level reads " + Form26->Label3->Caption() + " instead of " +
                                 std::to_string(percent) + "%");
}

void SetSound(win::Operator& person, bool on) {
    if (Form26->CheckBox1->Checked() != on) person.Click("CheckBox1");
    if (Form26->CheckBox1->Checked() != on) throw std::runtime_error("the Son box does not change");
}

std::string DesktopFolder(const SessionOptions& options) {
    const fs::path asked = options.desktop.empty() ? fs::path(host::make_temp_folder("fulgrenix-session-"))
                                                   : fs::path(options.desktop);
    std::error_code made, ec;
    fs::create_directories(asked, made);
    const fs::path folder = fs::weakly_canonical(fs::absolute(asked), ec);
    // The path as given when it cannot even be looked at (a name too long).
    if (ec || !fs::is_directory(folder))
        throw SessionSetupError("cannot make the desktop folder " + command_line::quoted(asked.string()) +
                                (made ? ": " + made.message()
                                 : ec ? ": " + ec.message()
                                      : ""));
    return folder.string();
}

// The screenshot is written after the run: a path that cannot take it is
// refused before, so that the run is not spent for nothing.
void CheckScreenshotPath(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    if (fs::is_directory(path, ec))
        throw SessionSetupError("--screenshot " + command_line::quoted(path) + " is a folder; name a PNG file");
    // A path the system cannot even look at (a name too long) is told why.
    const fs::path parent = fs::absolute(path, ec).parent_path();
    if (!fs::is_directory(parent, ec))
        throw SessionSetupError("no folder " + command_line::quoted(parent.string()) + " for the screenshot" +
                                (ec && ec != std::errc::no_such_file_or_directory ? ": " + ec.message() : ""));
    const bool existed = fs::exists(path, ec);
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr)
        throw SessionSetupError("cannot write the screenshot " + command_line::quoted(path) + ": " +
                                std::strerror(errno));
    std::fclose(file);
    if (!existed) fs::remove(path, ec);
}

std::unique_ptr<host::AudioSink> OpenWav(const std::string& path) {
    if (path.empty()) return nullptr;
    try {
        return std::make_unique<host::WavFileAudio>(path);
    } catch (const host::AudioError& e) {
        throw SessionSetupError(command_line::cut_mentions(e.what(), path));
    }
}

// Until the recording the camera plays has reached its end, with a line
// on a terminal telling how far it is; or until `stopped`.
void PassToTheEnd(win::Machine& machine, const std::function<bool()>& stopped) {
    const auto camera = [&machine] { return machine.ConnectedCamera(0); };
    const bool show = host::is_terminal(2);
    auto shown_at = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const auto at_end = [&] {
        const host::Camera* c = camera();
        const std::optional<double> share = c != nullptr ? c->progress() : std::nullopt;
        const double done_share = share ? *share : 1.0;
        const bool done = c == nullptr || c->finished() || !share || done_share >= 1.0 || stopped();
        const auto now = std::chrono::steady_clock::now();
        if (show && (done || now - shown_at >= std::chrono::milliseconds(250))) {
            shown_at = now;
            std::fprintf(stderr, "\r%5.1f %%  frames %d  photos %d ", 100.0 * done_share, Form26->FrameCount,
                         Form26->PhotoCount);
            if (done) std::fputc('\n', stderr);
            std::fflush(stderr);
        }
        return done;
    };
    // A day of virtual or real time at the most: a recording that never
    // ends (a broken clock in a file) still lets the run finish.
    // Asked for an end, the loop looks after every step of the clock.
    Pass(machine, 86400000, at_end, 1);
}

}  // namespace

SessionReport RunScriptedSession(const SessionOptions& options) {
    // The camera is opened once here, so that a bad one stops the run
    // before anything starts; the program's connection then gets it.
    auto camera = std::make_shared<std::unique_ptr<host::Camera>>();
    try {
        *camera = host::open_camera(options.camera);
    } catch (const host::CameraError& e) {
        throw SessionSetupError(e.what());
    }
    std::cerr << "fulgrenix-session: camera " << (*camera ? (*camera)->describe() : std::string("none")) << '\n';
    if (options.until_end && (!*camera || !(*camera)->progress()))
        throw SessionSetupError("--until-end needs a recording as the camera (video:FILE or frames:FILE), not " +
                                command_line::quoted(options.camera));
    CheckScreenshotPath(options.screenshot);
    auto speaker = std::make_unique<BeepCounter>(OpenWav(options.wav));
    // Last: a new folder is made only for a run that goes ahead.
    const std::string desktop = DesktopFolder(options);
    const BeepCounter& beeps = *speaker;

    win::SystemOptions made_as;
    made_as.clock = options.clock;
    made_as.dpi = options.dpi;
    win::Machine machine(made_as);
    machine.MountHostFolders("/", desktop);
    const std::string setting = options.camera;
    machine.InstallCamera(setting, [camera, setting]() -> std::unique_ptr<host::Camera> {
        if (*camera) return std::move(*camera);
        return host::open_camera(setting);
    });
    machine.SetSoundOutput(std::move(speaker));
    ErrorBoxOperator error_boxes;
    // Ctrl-C or a stop request ends the run early, as the operator would:
    // "Stop", then the close.
    SessionReport report;
    const auto signals = machine.CatchStopSignals([&report](int signal) { report.stop_signal = signal; });
    const auto stopped = [&report] { return report.stop_signal != 0; };

    const fs::path folder = fs::path(desktop) / "Fulgrenix";
    const PhotoFiles before = ListPhotos(folder);
    std::string why;
    if (!LaunchProgram(machine, SW_SHOWNORMAL, why)) throw std::runtime_error(why);
    try {
        const std::unique_ptr<win::Operator> hands = machine.Hands(ControlLocator());
        win::Operator& person = *hands;
        machine.RunUntilIdle();
        if (options.threshold) SetLevel(person, *options.threshold);
        if (options.sound) SetSound(person, *options.sound);

        person.Click("Button1");  // Démarrer
        if (options.until_end)
            PassToTheEnd(machine, stopped);
        else
            Pass(machine, options.detection_ms, stopped, kSignalStepMs);
        person.Click("Button1");  // Stop
        // Stopped early, nobody waits for the last alert.
        if (!stopped()) Pass(machine, kLastAlertMs, stopped, kSignalStepMs);
        if (!options.screenshot.empty()) win::SaveWindowPicture(Form26->Handle(), false, options.screenshot);
        report.frames = Form26->FrameCount;

        person.PressKey(VK_F4, {VK_MENU});
        // A window that took no keys (a box still open) gets the close command.
        if (!machine.QuitReceived()) {
            PostMessageA(Form26->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            machine.RunUntilIdle();
        }
    } catch (...) {
        EndProgram();
        throw;
    }
    EndProgram();

    report.photos = WrittenSince(before, ListPhotos(folder));
    report.beeps = beeps.Alerts();
    report.error_boxes = static_cast<int>(error_boxes.Seen().size());
    report.error_texts = error_boxes.DistinctTexts();
    report.folder = folder.string();
    return report;
}

int SessionExitStatus(const SessionReport& report) {
    if (report.stop_signal != 0) return win::StoppedBySignalStatus(report.stop_signal);
    return report.error_boxes > 0 ? 1 : 0;
}
