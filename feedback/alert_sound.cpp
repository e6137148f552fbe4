/*
 * Restarts the alert delay on each trigger and, when the timer fires, beeps once.
 */
#include "feedback/alert_sound.h"

#include "platform/win/sound_calls.h"
#include "platform/win/winuser.h"

void RestartAlertDelay(TCheckBox* CheckBox1, TTimer* Timer2) {
    if (!CheckBox1->Checked()) return;
    // Off then on restarts the count.
    Timer2->SetEnabled(false);
    Timer2->SetEnabled(true);
}

void SoundAlert(TTimer* Timer2) {
    Beep(AlertToneHz, FirstToneMs);
    Sleep(ToneGapMs);
    Beep(AlertToneHz, SecondToneMs);
    Timer2->SetEnabled(false);
}
