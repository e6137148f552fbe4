#pragma once
// The threshold controls. The slider's position is the one place the level
// is held; the arrows and the label only follow it, or move it.

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

// After the slider moved: Label3 shows 100 - its position followed by "%",
// and the arrows take the same value. Setting the arrows raises no event,
// so nothing further follows.
void FollowSlider(TTrackBar* TrackBar1, TLabel* Label3, TUpDown* UpDown1);

// After an arrow step: the slider moves to 100 - the arrows' position,
// which raises its change event only when it really moves.
void FollowArrows(TUpDown* UpDown1, TTrackBar* TrackBar1);
