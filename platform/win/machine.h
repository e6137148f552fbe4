#pragma once
// The machine a program runs on: one emulated session and, under it, either
// the real host (the display, camera, sound and folders the host settings
// name, with the real windows kept in line with the session's) or no host at
// all, for tests and scripted runs that give the session their own camera,
// sound and folders. The newest machine that lives is the current one: the
// program's Windows calls act on its session.

#include "platform/win/dib.h"
#include "platform/win/disk.h"
#include "platform/win/host_settings.h"
#include "platform/win/message_pump.h"
#include "platform/win/other_program.h"
#include "platform/win/registry_editor.h"
#include "platform/win/resource_monitor.h"
#include "platform/win/system_options.h"
#include "platform/win/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host {
class AudioSink;
class Camera;
class Display;
class ToneRecorder;
}  // namespace host

namespace win {

class Clock;
class HostDisplay;
class Operator;
class StopSignals;

class Machine {
public:
    // Boots the real machine the settings describe, on the real clock;
    // nullptr when no display was named and none can be reached, where
    // nobody would see a window. Throws HostSettingError for a setting it
    // cannot follow.
    static std::unique_ptr<Machine> Boot(const HostSettings& settings);
    // A machine without a host: no display, no camera, silent, no drives;
    // its clock and screen as `options` say.
    explicit Machine(const SystemOptions& options = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Whether the program's Windows calls act on this machine's session.
    bool IsCurrent() const;

    // What tests and scripted runs work the machine with.
    // The clock: let the program run for `ms`, or until nothing is left to
    // do, or until `done` holds (see MessagePump::SpinUntil).
    std::int64_t NowMs() const;
    void RunFor(std::int64_t ms);
    void RunUntilIdle();
    MessagePump::Spin SpinUntil(const std::function<bool()>& done, std::int64_t give_up_ms);
    // The clock itself, virtual or real as the machine was made, and the
    // pump the program's messages go through, for runs that pass time their
    // own way.
    Clock& SystemClock();
    MessagePump& Pump();
    // Whether the program has posted its quit message, and its exit code.
    bool QuitReceived() const;
    int QuitCode() const;
    // Whether a posted message is still waiting to be handled.
    bool MessagesWaiting() const;
    // The whole screen as it shows now, every window composed.
    Dib Screenshot() const;
    // The person at the keyboard and mouse, finding controls with `locate`
    // (a control's name to its place on the screen).
    std::unique_ptr<Operator> Hands(std::function<std::optional<RECT>(const std::string& name)> locate);
    // While the result lives, SIGINT and SIGTERM reach `on_stop` from the
    // message loop instead of ending the process (see StopSignals).
    std::unique_ptr<StopSignals> CatchStopSignals(std::function<void(int signal)> on_stop);
    // The machine's windows kept in line with real windows on `display`
    // while the result lives, as a booted machine's are with the host's.
    std::unique_ptr<HostDisplay> ShowOn(host::Display& display);
    // Another program on the same desktop.
    OtherProgram AnotherProgram();
    // The registry and the disk as the machine's owner can change them
    // under the program, and what the program holds open.
    RegistryEditor Regedit();
    Disk Storage();
    ResourceMonitor Monitor() const;
    // What the machine has installed, as its owner or an installer would set
    // it up before the program runs.
    // Drive C on a host folder and the user's desktop on it (see
    // MountHostFolders in host_folders.h); false when the desktop lies
    // outside drive C.
    bool MountHostFolders(const std::string& drive_c_folder, const std::string& desktop_folder);
    // The same as the host's settings name them.
    void MountHostFolders();
    // The next capture driver, opening its camera with `open`, or as the
    // camera setting names it ("none", "storm", a file, a device).
    void InstallCamera(const std::string& name, std::function<std::unique_ptr<host::Camera>()> open);
    void InstallCamera(const std::string& setting);
    // The camera the capture window of driver `index` has connected, and
    // why connections failed; what the device manager would show.
    const host::Camera* ConnectedCamera(std::size_t index) const;
    const std::vector<std::string>& CameraConnectFailures() const;
    // A library built into the system with these exports (a path again
    // replaces them), or taken off it so that loading it fails, and put
    // back.
    void InstallLibrary(const std::string& path, std::map<std::string, FARPROC> exports);
    void SetLibraryMissing(const std::string& path, bool missing);
    // Where Beep sounds from now on; nullptr: nowhere.
    void SetSoundOutput(std::unique_ptr<host::AudioSink> output);
    // How many timers may run at once before SetTimer fails, as when the
    // system has run out of them; and how many run now.
    void LimitTimers(std::size_t limit);
    std::size_t TimerCount() const;
    // From now on every tone the session's Beep calls play is recorded, by
    // the session clock, until another sound output is installed.
    const host::ToneRecorder& RecordBeeps();

private:
    class Subsystems;

    Machine(const HostSettings& settings, std::unique_ptr<host::Display> display);

    std::unique_ptr<host::ToneRecorder> beeps_;
    std::unique_ptr<host::Display> display_;
    std::unique_ptr<Subsystems> subsystems_;
    std::unique_ptr<HostDisplay> screen_;
};

}  // namespace win
