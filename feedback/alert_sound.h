#pragma once
// The alert: a short double beep half a second after the last triggered
// frame, so that a burst of triggers gives one alert.

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

constexpr unsigned AlertToneHz = 550;
constexpr unsigned FirstToneMs = 100;
constexpr unsigned ToneGapMs = 50;
constexpr unsigned SecondToneMs = 400;

// With sound on (CheckBox1 checked) switches Timer2 off and on again, so
// that its alert comes one full interval after this call however far its
// count had gone. With sound off Timer2 is left as it is. Raises
// EOutOfResources when the system has no timer left.
void RestartAlertDelay(TCheckBox* CheckBox1, TTimer* Timer2);

// Timer2's work: the two tones with their pause, holding the thread for
// all of it, then Timer2 off so that one started delay gives one alert.
// The tones' results are not looked at: without sound the alert is silent.
void SoundAlert(TTimer* Timer2);
