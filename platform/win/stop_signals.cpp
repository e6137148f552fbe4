/*
 * Ties process stop signals to the message pump: the pump is given the handler before the host
 * starts catching signals, and on destruction catching is released before the handler is removed.
 */
#include "platform/win/stop_signals.h"

#include "platform/host/stop_signals.h"
#include "platform/win/message_pump.h"
#include "platform/win/winuser.h"

namespace win {

StopSignals::StopSignals(MessagePump& pump, std::function<void(int signal)> on_stop) : pump_(pump) {
    pump_.WatchStopSignals(std::move(on_stop));
    host::catch_stop_signals();
}

void KeepStopSignals() { host::catch_stop_signals(); }

StopSignals::~StopSignals() {
    host::release_stop_signals();
    pump_.WatchStopSignals(nullptr);
}

void PostCloseCommand(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

int StoppedBySignalStatus(int signal) { return 128 + signal; }

}  // namespace win
