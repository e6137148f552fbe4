/*
 * Builds one emulated Windows session and lends it to the host. Subsystems constructs every part
 * as a member, in declaration order, so each one handed to a later member already exists, and
 * builds the Session over them last. Its constructor makes that session the current one and its
 * destructor restores the one current before, so the newest living session stays current only
 * while machines go in reverse order of creation. Machine wraps the subsystems with an optional
 * host display and screen, and most of its methods forward to a part of the session.
 */
#include "platform/win/machine.h"

#include "platform/host/audio.h"
#include "platform/host/display.h"
#include "platform/win/capture_drivers.h"
#include "platform/win/clipboard.h"
#include "platform/win/clock.h"
#include "platform/win/files.h"
#include "platform/win/gdi_table.h"
#include "platform/win/host_display.h"
#include "platform/win/host_folders.h"
#include "platform/win/icons.h"
#include "platform/win/input.h"
#include "platform/win/last_error.h"
#include "platform/win/loader.h"
#include "platform/win/message_queue.h"
#include "platform/win/operator.h"
#include "platform/win/registry.h"
#include "platform/win/screen.h"
#include "platform/win/session.h"
#include "platform/win/sound.h"
#include "platform/win/stop_signals.h"
#include "platform/win/timer_table.h"
#include "platform/win/vfw.h"
#include "platform/win/window_table.h"

#include <stdexcept>
#include <utility>

namespace win {
namespace {

// The session the Windows calls act on; nullptr while no Subsystems lives.
Session* g_current = nullptr;

}  // namespace

// The subsystems one session is made of. The newest that lives is the
// session the Windows calls act on.
class Machine::Subsystems {
public:
    // previous_ is taken in the initializer list, before g_current is overwritten in the body.
    explicit Subsystems(const SystemOptions& options)
        : options_(options), previous_(g_current), clock_(options.clock), timers_(options.timer_limit) {
        // The capture library is built into every session.
        modules_.AddBuiltIn(kCaptureLibraryPath,
                            {{"capCreateCaptureWindowA", reinterpret_cast<FARPROC>(&win::capCreateCaptureWindowA)}});
        // Set only in the body, once every member, the session included, has been constructed.
        g_current = &session;
    }
    ~Subsystems() { g_current = previous_; }
    Subsystems(const Subsystems&) = delete;
    Subsystems& operator=(const Subsystems&) = delete;

private:
    // options_ comes first so the session refers to this copy, which lives as long as it does.
    SystemOptions options_;
    Session* previous_ = nullptr;
    LastError last_error_;
    Clock clock_;
    WindowTable windows_;
    TimerTable timers_;
    GdiTable gdi_;
    // The clipboard and the file system take references to gdi_ and last_error_, declared above
    // them.
    Clipboard clipboard_{gdi_};
    IconTable icons_;
    ModuleTable modules_;
    CaptureDrivers capture_drivers_;
    Speaker speaker_;
    Registry registry_;
    FileSystem files_{last_error_};
    Input input_{windows_, last_error_};
    MessageQueue queue_;
    // The pump needs the clock, queue, windows, timers, input and last error, all declared before
    // it.
    MessagePump pump_{clock_, queue_, windows_, timers_, input_, last_error_};

public:
    // Declared last, so it is built after all the parts it refers to and destroyed before them.
    Session session{options_,         clock_,   windows_,  timers_, gdi_,   clipboard_, icons_,      modules_,
                    capture_drivers_, speaker_, registry_, files_,  input_, queue_,     last_error_, pump_};
};

Session& CurrentSession() {
    // Windows calls made with no session running throw std::logic_error rather than act on
    // nothing.
    if (g_current == nullptr) throw std::logic_error("no emulated Windows session is running");
    return *g_current;
}

bool HasCurrentSession() { return g_current != nullptr; }

namespace {

// Lends the session's output to a recorder that the session does not own.
class RecordInto : public host::AudioSink {
public:
    // The recorder is held by reference; RecordBeeps keeps it alive beyond the session.
    explicit RecordInto(host::ToneRecorder& recorder) : recorder_(recorder) {}
    bool play(const host::Tone& tone) override { return recorder_.play(tone); }

private:
    host::ToneRecorder& recorder_;
};

}  // namespace

// Returns nullptr when the host display cannot be opened.
std::unique_ptr<Machine> Machine::Boot(const HostSettings& settings) {
    std::unique_ptr<host::Display> display = OpenHostDisplay(settings);
    if (display == nullptr) return nullptr;
    return std::unique_ptr<Machine>(new Machine(settings, std::move(display)));
}

Machine::Machine(const HostSettings& settings, std::unique_ptr<host::Display> display)
    : display_(std::move(display)),
      subsystems_(std::make_unique<Subsystems>(MachineOptions(settings, display_.get()))) {
    // Host settings reach the files, registry, capture drivers and speaker before the host screen
    // is attached.
    Session& s = subsystems_->session;
    ApplyHostSettings(s.files, s.registry, s.capture_drivers, s.speaker, settings);
    screen_ = std::make_unique<HostDisplay>(s, *display_);
}

// A machine built from options alone has no host display and no screen.
Machine::Machine(const SystemOptions& options) : subsystems_(std::make_unique<Subsystems>(options)) {}

Machine::~Machine() {
    // The real windows go before the session whose windows they show, and
    // the session before the display.
    screen_.reset();
    subsystems_.reset();
    display_.reset();
}

std::int64_t Machine::NowMs() const { return subsystems_->session.clock.NowMs(); }

void Machine::RunFor(std::int64_t ms) { subsystems_->session.pump.RunFor(ms); }

void Machine::RunUntilIdle() { subsystems_->session.pump.RunUntilIdle(); }

MessagePump::Spin Machine::SpinUntil(const std::function<bool()>& done, std::int64_t give_up_ms) {
    return subsystems_->session.pump.SpinUntil(done, give_up_ms);
}

bool Machine::QuitReceived() const { return subsystems_->session.queue.HasReceivedQuit(); }

// The operator drives the session's input and pump; locate maps a name to a screen rect or to
// nothing.
std::unique_ptr<Operator> Machine::Hands(std::function<std::optional<RECT>(const std::string& name)> locate) {
    return std::make_unique<Operator>(subsystems_->session.input, subsystems_->session.pump, std::move(locate));
}

bool Machine::MountHostFolders(const std::string& drive_c_folder, const std::string& desktop_folder) {
    return win::MountHostFolders(subsystems_->session.files, subsystems_->session.registry, drive_c_folder,
                                 desktop_folder);
}

void Machine::MountHostFolders() { win::MountHostFolders(subsystems_->session.files, subsystems_->session.registry); }

void Machine::InstallCamera(const std::string& name, std::function<std::unique_ptr<host::Camera>()> open) {
    subsystems_->session.capture_drivers.Add(name, std::move(open));
}

void Machine::SetSoundOutput(std::unique_ptr<host::AudioSink> output) {
    subsystems_->session.speaker.SetOutput(std::move(output));
}

void Machine::LimitTimers(std::size_t limit) { subsystems_->session.timers.SetLimit(limit); }

std::size_t Machine::TimerCount() const { return subsystems_->session.timers.Count(); }

std::unique_ptr<StopSignals> Machine::CatchStopSignals(std::function<void(int signal)> on_stop) {
    return std::make_unique<StopSignals>(subsystems_->session.pump, std::move(on_stop));
}

const host::ToneRecorder& Machine::RecordBeeps() {
    // The recorder outlives the session, whose speaker may still hold the
    // lending output when the machine goes.
    if (beeps_ == nullptr) beeps_ = std::make_unique<host::ToneRecorder>();
    // Each call installs a new forwarding output, replacing any output set before, while the
    // recorder and its tones are kept across calls.
    subsystems_->session.speaker.SetOutput(std::make_unique<RecordInto>(*beeps_));
    return *beeps_;
}

// True only while this machine's session is the newest one alive.
bool Machine::IsCurrent() const { return g_current == &subsystems_->session; }

OtherProgram Machine::AnotherProgram() {
    return OtherProgram(subsystems_->session.clipboard, subsystems_->session.files);
}

Clock& Machine::SystemClock() { return subsystems_->session.clock; }

MessagePump& Machine::Pump() { return subsystems_->session.pump; }

int Machine::QuitCode() const { return subsystems_->session.queue.QuitCode(); }

bool Machine::MessagesWaiting() const { return !subsystems_->session.queue.Empty(); }

// Composes a fresh picture of the screen on each call.
Dib Machine::Screenshot() const { return ComposeScreen(subsystems_->session); }

std::unique_ptr<HostDisplay> Machine::ShowOn(host::Display& display) {
    return std::make_unique<HostDisplay>(subsystems_->session, display);
}

RegistryEditor Machine::Regedit() { return RegistryEditor(subsystems_->session.registry); }

Disk Machine::Storage() { return Disk(subsystems_->session.files); }

ResourceMonitor Machine::Monitor() const {
    const Session& s = subsystems_->session;
    return ResourceMonitor(s.registry, s.files, s.gdi, s.modules);
}

void Machine::InstallCamera(const std::string& setting) { subsystems_->session.capture_drivers.Add(setting); }

const host::Camera* Machine::ConnectedCamera(std::size_t index) const {
    return subsystems_->session.capture_drivers.ConnectedCamera(index);
}

const std::vector<std::string>& Machine::CameraConnectFailures() const {
    return subsystems_->session.capture_drivers.ConnectFailures();
}

// Adding a path already known replaces its exports and keeps its handle.
void Machine::InstallLibrary(const std::string& path, std::map<std::string, FARPROC> exports) {
    subsystems_->session.modules.AddBuiltIn(path, std::move(exports));
}

void Machine::SetLibraryMissing(const std::string& path, bool missing) {
    subsystems_->session.modules.SetMissing(path, missing);
}

}  // namespace win
