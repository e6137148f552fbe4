#include "app/startup.h"
#include "platform/win/host_folders.h"
#include "platform/win/system.h"
#include "platform/win/winuser.h"

int main() {
    win::SystemOptions options;
    options.clock = win::ClockKind::Real;
    win::System system(options);
    win::MountHostFolders(system);
    StartProgram(SW_SHOWNORMAL);
    const int code = RunProgram();
    EndProgram();
    return code;
}
