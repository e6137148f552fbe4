#pragma once
// The real machine a program runs on: the display the host settings name,
// the emulated system sized by it with the settings applied, and the real
// windows kept in line with the session's.

#include "platform/win/host_settings.h"

#include <memory>

namespace host {
class Display;
}

namespace win {

class HostDisplay;
class System;

class Machine {
public:
    // Boots the machine the settings describe; nullptr when no display was
    // named and none can be reached, where nobody would see a window.
    // Throws HostSettingError for a setting it cannot follow.
    static std::unique_ptr<Machine> Boot(const HostSettings& settings);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    System& system() { return *system_; }

private:
    Machine() = default;

    std::unique_ptr<host::Display> display_;
    std::unique_ptr<System> system_;
    std::unique_ptr<HostDisplay> screen_;
};

}  // namespace win
