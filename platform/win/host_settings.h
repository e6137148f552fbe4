#pragma once
// The emulated machine as the host's settings describe it (environment
// variables; the program itself has no settings):
//   FULGRENIX_CAMERA   capture driver 0 (see host::open_camera)
//   FULGRENIX_AUDIO    where Beep sounds: wav:FILE or none
//   FULGRENIX_DRIVE_C  host folder that is drive C
//   FULGRENIX_DESKTOP  host folder that is the user's desktop

#include "platform/win/system.h"

namespace win {

// Applies every host setting to `system`. A setting that cannot be used is
// reported on the standard error stream and the machine goes without it.
void ApplyHostSettings(System& system);

}  // namespace win
