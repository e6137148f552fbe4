#pragma once
// The loudspeaker of the emulated session.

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
