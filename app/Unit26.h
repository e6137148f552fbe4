#pragma once
// The main window: its components, counters and event handlers. Each
// handler is a short sequence of named operations from the subsystem
// folders.

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Gauges.h"
#include "platform/vcl/StdCtrls.h"

class TForm26 : public TForm {
public:
    explicit TForm26(TComponent* AOwner);

    TTimer* Timer1;
    TImage* Image1;
    TButton* Button1;
    TLabel* Label1;
    TLabel* Label2;
    TCheckBox* CheckBox1;
    TGauge* Gauge1;
    TTrackBar* TrackBar1;
    TLabel* Label3;
    TUpDown* UpDown1;
    TButton* Button2;
    TImage* Image3;
    TImage* Image2;
    TLabel* Label4;
    TTimer* Timer2;

    int FrameCount = 0;
    int PhotoCount = 0;
    int StripColumn = 0;

    void FormCreate(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void Button1Click(TObject* Sender);
    void TrackBar1Change(TObject* Sender);
    void Button2Click(TObject* Sender);
    void UpDown1Click(TObject* Sender, TUDBtnType Button);

    // The trigger level the slider sets: 100 at the top, 0 at the bottom.
    int Threshold() const { return 100 - TrackBar1->Position(); }
};

extern TForm26* Form26;
