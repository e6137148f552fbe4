/*
 * g_current links live Systems into a stack through previous_: each constructor makes itself
 * current and each destructor restores the one that was current when it was made.
 */
#include "platform/win/system.h"

#include "platform/win/vfw.h"

#include <stdexcept>

namespace win {
namespace {

System* g_current = nullptr;

}  // namespace

System::System(SystemOptions options)
    : options_(options), previous_(g_current), clock_(options.clock), timers_(options.timer_limit) {
    // The capture library is built into every session.
    modules_.AddBuiltIn(kCaptureLibraryPath,
                        {{"capCreateCaptureWindowA", reinterpret_cast<FARPROC>(&win::capCreateCaptureWindowA)}});
    g_current = this;
}

System::~System() { g_current = previous_; }

System& System::Current() {
    if (g_current == nullptr) throw std::logic_error("no emulated Windows session is running");
    return *g_current;
}

bool System::HasCurrent() { return g_current != nullptr; }

// Both free functions go through System's static state, so CurrentSession throws std::logic_error
// when no System lives.
Session& CurrentSession() { return System::Current().session(); }

bool HasCurrentSession() { return System::HasCurrent(); }

}  // namespace win
