#include "app/launch.h"

#include "app/program_resources.h"
#include "app/startup.h"
#include "capture/camera_link.h"
#include "platform/win/machine.h"

#include <stdexcept>

bool LaunchProgram(win::Machine& OnMachine, int ShowCommand, std::string& Why) {
    // The program's Windows calls go to the current machine's session; one
    // started for another machine would run on the wrong one.
    if (!OnMachine.IsCurrent()) throw std::logic_error("the program is launched on a machine that is not current");
    if (!BindCaptureLibrary(Why)) return false;
    RegisterProgramResources();
    StartProgram(ShowCommand);
    return true;
}
