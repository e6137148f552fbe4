/*
 * Mirrors the threshold between slider and arrows, which count inversely: arrows = 100 - slider.
 */
#include "detection/threshold.h"

#include "platform/vcl/SysUtils.h"

void FollowSlider(TTrackBar* TrackBar1, TLabel* Label3, TUpDown* UpDown1) {
    // A slider at 30 shows "70%".
    Label3->SetCaption(IntToStr(100 - TrackBar1->Position()) + "%");
    UpDown1->SetPosition(100 - TrackBar1->Position());
}

void FollowArrows(TUpDown* UpDown1, TTrackBar* TrackBar1) { TrackBar1->SetPosition(100 - UpDown1->Position()); }
