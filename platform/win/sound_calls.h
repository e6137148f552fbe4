#pragma once
// The Beep call of the emulated Windows, on the session's loudspeaker.

#include "platform/win/sound.h"
#include "platform/win/types.h"

// Sounds a tone of `dwFreq` hertz (37 to 32767) for `dwDuration` ms and
// returns when it has ended. The thread is held for the whole length even
// when nothing can be heard; then the result is FALSE. A frequency out of
// range fails at once with ERROR_INVALID_PARAMETER.
BOOL Beep(DWORD dwFreq, DWORD dwDuration);
