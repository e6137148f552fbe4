#include "platform/host/library_noise.h"

#include <dlfcn.h>

#include <mutex>

namespace host {
namespace {

extern "C" {
void ignore_alsa(const char*, int, const char*, int, const char*, ...) {}
void ignore_jack(const char*) {}
}

using alsa_handler = void (*)(const char*, int, const char*, int, const char*, ...);
using jack_handler = void (*)(const char*);

// The same library SDL will load later: its handle stays open so that the
// setting made here is the one SDL's copy sees.
void* open_library(const char* name) { return dlopen(name, RTLD_LAZY | RTLD_GLOBAL); }

}  // namespace

void quiet_sound_library_messages() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (void* alsa = open_library("libasound.so.2")) {
            if (auto set = reinterpret_cast<int (*)(alsa_handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
                set(ignore_alsa);
        }
        if (void* jack = open_library("libjack.so.0")) {
            if (auto set = reinterpret_cast<void (*)(jack_handler)>(dlsym(jack, "jack_set_error_function")))
                set(ignore_jack);
            if (auto set = reinterpret_cast<void (*)(jack_handler)>(dlsym(jack, "jack_set_info_function")))
                set(ignore_jack);
        }
    });
}

}  // namespace host
