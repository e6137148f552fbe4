#include "platform/win/machine.h"

#include "platform/host/display.h"
#include "platform/win/host_display.h"
#include "platform/win/system.h"

namespace win {

std::unique_ptr<Machine> Machine::Boot(const HostSettings& settings) {
    std::unique_ptr<host::Display> display = OpenHostDisplay(settings);
    if (display == nullptr) return nullptr;
    std::unique_ptr<Machine> machine(new Machine);
    machine->display_ = std::move(display);
    machine->system_ = std::make_unique<System>(MachineOptions(settings, machine->display_.get()));
    ApplyHostSettings(*machine->system_, settings);
    machine->screen_ = std::make_unique<HostDisplay>(*machine->system_, *machine->display_);
    return machine;
}

Machine::~Machine() {
    // The real windows go before the session whose windows they show, and
    // the session before the display.
    screen_.reset();
    system_.reset();
    display_.reset();
}

}  // namespace win
