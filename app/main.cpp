#include "app/launch.h"
#include "app/startup.h"
#include "platform/host/display.h"
#include "platform/host/terminal.h"
#include "platform/win/host_display.h"
#include "platform/win/host_settings.h"
#include "platform/win/system.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

int main() {
    try {
        const win::HostSettings settings = win::ReadHostSettings();
        const std::unique_ptr<host::Display> display = win::OpenHostDisplay(settings);
        if (display == nullptr && settings.display.empty())
            std::cerr << "fulgrenix: no display; running without a window\n";
        win::System system(win::MachineOptions(settings, display.get()));
        win::ApplyHostSettings(system, settings);
        std::optional<win::HostDisplay> screen;
        if (display != nullptr)
            screen.emplace(system, *display);
        else
            // Nothing can come in from outside: sleep until the next timer.
            system.wait_for_input = [&system](std::int64_t timeout_ms) {
                system.clock.Wait(timeout_ms < 0 ? 1000 : timeout_ms);
            };

        std::string why;
        if (!LaunchProgram(settings.show_command, why)) {
            std::cerr << "fulgrenix: " << host::printable(why) << '\n';
            return 1;
        }
        const int code = RunProgram();
        EndProgram();
        return code;
    } catch (const win::HostSettingError& e) {
        std::cerr << "fulgrenix: " << host::printable(e.what()) << '\n';
        return 2;
    }
}
