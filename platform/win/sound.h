#pragma once
// The loudspeaker of the emulated session and the Beep call.

#include "platform/win/types.h"

#include <memory>

namespace host {
class AudioSink;
}

namespace win {

// Where the session's tones go. Silent until an output is installed.
class Speaker {
public:
    Speaker();
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Replaces the output; a null one makes the session silent again.
    void SetOutput(std::unique_ptr<host::AudioSink> output);
    host::AudioSink& Output() { return *output_; }

private:
    std::unique_ptr<host::AudioSink> output_;
};

}  // namespace win

// Sounds a tone of `dwFreq` hertz (37 to 32767) for `dwDuration` ms and
// returns when it has ended. The thread is held for the whole length even
// when nothing can be heard; then the result is FALSE. A frequency out of
// range fails at once with ERROR_INVALID_PARAMETER.
BOOL Beep(DWORD dwFreq, DWORD dwDuration);
