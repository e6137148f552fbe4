#include "app/launch.h"
#include "app/launcher_options.h"
#include "app/startup.h"
#include "command_line/command_line.h"
#include "platform/vcl/Forms.h"
#include "platform/win/console.h"
#include "platform/win/machine.h"
#include "platform/win/stop_signals.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    LauncherRequest request = LauncherRequest::Run;
    try {
        request = ReadLauncherArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const command_line::UsageError& e) {
        // A mistyped option must not open a window that silently ignores it.
        win::WriteErrorLine(command_line::refusal("fulgrenix", e.what()));
        win::WriteErrorLine(command_line::try_help("fulgrenix"));
        return command_line::kUsageStatus;
    }
    switch (request) {
        case LauncherRequest::Help: std::cout << LauncherHelp(); return 0;
        case LauncherRequest::Version: std::cout << LauncherVersion(); return 0;
        case LauncherRequest::Run: break;
    }
    // Ctrl-C while the program starts closes it once it runs, not halfway.
    win::KeepStopSignals();
    try {
        const win::HostSettings settings = win::ReadHostSettings();
        const std::unique_ptr<win::Machine> machine = win::Machine::Boot(settings);
        if (machine == nullptr) {
            // Started where no window can show, the program would wait for
            // ever for a press on "Démarrer".
            std::cerr << NoDisplayMessage();
            return 2;
        }

        std::string why;
        if (!LaunchProgram(*machine, settings.show_command, why)) {
            win::WriteErrorLine("fulgrenix: " + why);
            return 1;
        }
        // Ctrl-C or a stop request closes the program as Alt+F4 on its
        // main window does.
        int stopped_by = 0;
        const auto signals = machine->CatchStopSignals([&stopped_by](int signal) {
            stopped_by = signal;
            if (Application->MainForm() != nullptr) win::PostCloseCommand(Application->MainForm()->Handle());
        });
        const int code = RunProgram();
        EndProgram();
        return stopped_by != 0 ? win::StoppedBySignalStatus(stopped_by) : code;
    } catch (const win::HostSettingError& e) {
        win::WriteErrorLine(std::string("fulgrenix: ") + e.what());
        return 2;
    }
}
