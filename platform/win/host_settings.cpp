#include "platform/win/host_settings.h"

#include "platform/host/audio.h"
#include "platform/win/host_folders.h"

#include <cstdlib>
#include <iostream>

namespace win {

void ApplyHostSettings(System& system) {
    MountHostFolders(system);

    // Empty means the host's own choice: its first camera, if any.
    const char* camera = std::getenv("FULGRENIX_CAMERA");
    system.capture_drivers.Add(camera != nullptr ? camera : "");

    const char* audio = std::getenv("FULGRENIX_AUDIO");
    try {
        system.speaker.SetOutput(host::open_audio(audio != nullptr ? audio : host::default_audio_setting()));
    } catch (const host::AudioError& e) {
        std::cerr << "fulgrenix: " << e.what() << "; the beep will be silent\n";
    }
}

}  // namespace win
