#include "app/launch.h"
#include "app/launcher_options.h"
#include "app/startup.h"
#include "platform/host/display.h"
#include "platform/host/terminal.h"
#include "platform/vcl/Forms.h"
#include "platform/win/host_display.h"
#include "platform/win/host_settings.h"
#include "platform/win/stop_signals.h"
#include "platform/win/system.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    switch (ReadLauncherArguments(std::vector<std::string>(argv + 1, argv + argc))) {
        case LauncherRequest::Help: std::cout << LauncherHelp(); return 0;
        case LauncherRequest::Version: std::cout << LauncherVersion(); return 0;
        case LauncherRequest::Run: break;
    }
    try {
        const win::HostSettings settings = win::ReadHostSettings();
        const std::unique_ptr<host::Display> display = win::OpenHostDisplay(settings);
        if (display == nullptr && settings.display.empty()) {
            // Started where no window can show, the program would wait for
            // ever for a press on "Démarrer".
            std::cerr << NoDisplayMessage();
            return 2;
        }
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
        // Ctrl-C or a stop request closes the program as Alt+F4 on its
        // main window does.
        int stopped_by = 0;
        const win::StopSignals signals(system, [&stopped_by](int signal) {
            stopped_by = signal;
            if (Application->MainForm() != nullptr) win::PostCloseCommand(Application->MainForm()->Handle());
        });
        const int code = RunProgram();
        EndProgram();
        return stopped_by != 0 ? win::StoppedBySignalStatus(stopped_by) : code;
    } catch (const win::HostSettingError& e) {
        std::cerr << "fulgrenix: " << host::printable(e.what()) << '\n';
        return 2;
    }
}
