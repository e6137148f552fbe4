#include "platform/win/machine.h"

#include "platform/host/display.h"
#include "platform/win/host_display.h"
#include "platform/win/system.h"

namespace win {

std::unique_ptr<Machine> Machine::Boot(const HostSettings& settings) {
    std::unique_ptr<host::Display> display = OpenHostDisplay(settings);
    if (display == nullptr) return nullptr;
    return std::unique_ptr<Machine>(new Machine(settings, std::move(display)));
}

Machine::Machine(const HostSettings& settings, std::unique_ptr<host::Display> display)
    : display_(std::move(display)), system_(std::make_unique<System>(MachineOptions(settings, display_.get()))) {
    ApplyHostSettings(*system_, settings);
    screen_ = std::make_unique<HostDisplay>(*system_, *display_);
}

Machine::Machine(const SystemOptions& options) : system_(std::make_unique<System>(options)) {}

Machine::~Machine() {
    // The real windows go before the session whose windows they show, and
    // the session before the display.
    screen_.reset();
    system_.reset();
    display_.reset();
}

bool Machine::IsCurrent() const { return System::HasCurrent() && &System::Current() == system_.get(); }

}  // namespace win
