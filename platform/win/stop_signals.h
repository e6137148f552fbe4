#pragma once
// SIGINT and SIGTERM to the process, handed to the session as an event of
// its message loop, so that both programs end the way a user ends them
// (the handler that runs finishes first).

#include "platform/win/message_pump.h"
#include "platform/win/types.h"

#include <cstdint>
#include <functional>

namespace win {

class MessagePump;

// While it lives, the first SIGINT or SIGTERM no longer ends the process:
// the next time the loop looks for a message, `on_stop` gets the signal's
// number. A second signal of the same kind ends the process at once.
class StopSignals {
public:
    StopSignals(MessagePump& pump, std::function<void(int signal)> on_stop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    MessagePump& pump_;
};

// From now on the first SIGINT or SIGTERM is kept instead of ending the
// process, for the StopSignals made once the program runs: Ctrl-C while
// it is still starting closes it as soon as its loop looks.
void KeepStopSignals();

// What Alt+F4 on `window` does: its close command, posted.
void PostCloseCommand(HWND window);

// The exit status of a program stopped by `signal`, as a shell reports
// a process that `signal` ended: 130 for SIGINT, 143 for SIGTERM.
int StoppedBySignalStatus(int signal);

}  // namespace win
