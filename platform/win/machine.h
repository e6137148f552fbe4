#pragma once
// The machine a program runs on: one emulated session and, under it, either
// the real host (the display, camera, sound and folders the host settings
// name, with the real windows kept in line with the session's) or no host at
// all, for tests and scripted runs that give the session their own camera,
// sound and folders. The newest machine that lives is the current one: the
// program's Windows calls act on its session.

#include "platform/win/host_settings.h"
#include "platform/win/system_options.h"

#include <memory>

namespace host {
class Display;
}

namespace win {

class HostDisplay;
class System;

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

    System& system() { return *system_; }

private:
    Machine(const HostSettings& settings, std::unique_ptr<host::Display> display);

    std::unique_ptr<host::Display> display_;
    std::unique_ptr<System> system_;
    std::unique_ptr<HostDisplay> screen_;
};

}  // namespace win
