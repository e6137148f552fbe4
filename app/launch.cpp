#include "app/launch.h"

#include "app/program_resources.h"
#include "app/startup.h"
#include "capture/camera_link.h"

bool LaunchProgram(int ShowCommand, std::string& Why) {
    if (!BindCaptureLibrary(Why)) return false;
    RegisterProgramResources();
    StartProgram(ShowCommand);
    return true;
}
