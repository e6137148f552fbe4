#include "app/program_resources.h"
#include "app/startup.h"
#include "capture/camera_link.h"
#include "platform/win/host_settings.h"
#include "platform/win/system.h"
#include "platform/win/winuser.h"

#include <iostream>
#include <string>

int main() {
    win::SystemOptions options;
    options.clock = win::ClockKind::Real;
    win::System system(options);
    win::ApplyHostSettings(system);
    RegisterProgramResources();

    // The capture library is imported when the program is loaded: without
    // it the program does not start at all.
    std::string why;
    if (!BindCaptureLibrary(why)) {
        std::cerr << "fulgrenix: " << why << '\n';
        return 1;
    }

    StartProgram(SW_SHOWNORMAL);
    const int code = RunProgram();
    EndProgram();
    return code;
}
