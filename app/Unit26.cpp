/*
 * Builds the main window and runs its capture loop. Timer1 stays off until "Démarrer" and then
 * ticks every 41 ms. Each tick fetches a frame into Image1, counts it, measures its brightness and
 * scales it to a percentage on the gauge. When IsTriggered passes that percentage against the
 * slider's threshold, the frame is saved as a photo and Timer2 is handed on for the alert. Every
 * tick also paints one column of the strip in Image3. The slider and the arrows are kept in step
 * through FollowSlider and FollowArrows. The form holds the frame, photo and strip counters that
 * these calls share.
 */
#include "app/Unit26.h"

#include "app/ABOUT5.h"
#include "app/program_icon.h"

#include "archive/photo_writer.h"
#include "capture/camera_link.h"
#include "capture/frame_transfer.h"
#include "detection/brightness.h"
#include "detection/light_scale.h"
#include "detection/threshold.h"
#include "feedback/alert_sound.h"
#include "feedback/light_strip.h"
#include "platform/vcl/SysUtils.h"

// Set by Application->CreateForm in StartProgram and reset to null by EndProgram.
TForm26* Form26 = nullptr;

TForm26::TForm26(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Fulgrenix");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetBorderIcons({biSystemMenu, biMinimize});
    SetBounds(0, 0, 436, 262);
    SetColor(clBtnFace);
    SetIcon(ProgramIcon());
    Font()->SetName("Tahoma");
    Font()->SetHeight(11);
    Font()->SetColor(clWindowText);

    // Created in layout order; declared in the order above.
    Image1 = Create<TImage>(this, "Image1");
    Image1->SetParent(this);
    Image1->SetBounds(3, 3, 320, 240);

    Label1 = Create<TLabel>(this, "Label1");
    Label1->SetParent(this);
    Label1->SetAutoSize(false);
    Label1->SetBounds(328, 29, 105, 13);

    Label2 = Create<TLabel>(this, "Label2");
    Label2->SetParent(this);
    Label2->SetAutoSize(false);
    Label2->SetBounds(328, 43, 105, 13);

    Gauge1 = Create<TGauge>(this, "Gauge1");
    Gauge1->SetParent(this);
    Gauge1->SetBounds(360, 144, 73, 89);
    Gauge1->SetKind(gkVerticalBar);
    Gauge1->SetBorderStyle(bsSingle);
    Gauge1->SetShowText(true);
    Gauge1->SetBackColor(clBlack);
    Gauge1->SetForeColor(clSkyBlue);
    Gauge1->SetMaxValue(510000);
    Gauge1->SetParentFont(false);
    Gauge1->Font()->SetName("System");
    Gauge1->Font()->SetHeight(11);

    Label3 = Create<TLabel>(this, "Label3");
    Label3->SetParent(this);
    Label3->SetAutoSize(false);
    Label3->SetAlignment(taCenter);
    Label3->SetBounds(326, 121, 30, 13);
    Label3->SetCaption("100%");

    Image3 = Create<TImage>(this, "Image3");
    Image3->SetParent(this);
    Image3->SetBounds(0, 241, 436, 21);

    Image2 = Create<TImage>(this, "Image2");
    Image2->SetParent(this);
    Image2->SetBounds(356, 80, 80, 60);
    Image2->SetStretch(true);

    Label4 = Create<TLabel>(this, "Label4");
    Label4->SetParent(this);
    Label4->SetAutoSize(false);
    Label4->SetAlignment(taRightJustify);
    Label4->SetBounds(368, 56, 65, 13);

    Button1 = Create<TButton>(this, "Button1");
    Button1->SetParent(this);
    Button1->SetBounds(325, 3, 55, 25);
    Button1->SetCaption("Démarrer");
    Button1->SetTabOrder(0);
    Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };

    CheckBox1 = Create<TCheckBox>(this, "CheckBox1");
    CheckBox1->SetParent(this);
    CheckBox1->SetBounds(324, 56, 40, 17);
    CheckBox1->SetCaption("Son");
    CheckBox1->SetChecked(true);
    CheckBox1->SetTabOrder(1);

    TrackBar1 = Create<TTrackBar>(this, "TrackBar1");
    TrackBar1->SetParent(this);
    TrackBar1->SetBounds(328, 136, 25, 105);
    TrackBar1->SetOrientation(trVertical);
    TrackBar1->SetTickStyle(tsNone);
    TrackBar1->SetMax(100);
    TrackBar1->SetMin(0);
    // Position 0 gives Threshold() = 100 - 0 = 100. This agrees with UpDown1 at 100 and with
    // Label3's "100%".
    TrackBar1->SetPosition(0);
    TrackBar1->SetLineSize(1);
    TrackBar1->SetPageSize(2);
    TrackBar1->SetCursor(crCross);
    TrackBar1->SetShowHint(true);
    TrackBar1->SetTabOrder(2);
    TrackBar1->OnChange = [this](TObject* Sender) { TrackBar1Change(Sender); };

    UpDown1 = Create<TUpDown>(this, "UpDown1");
    UpDown1->SetParent(this);
    UpDown1->SetBounds(330, 96, 17, 25);
    UpDown1->SetOrientation(udVertical);
    UpDown1->SetMin(0);
    UpDown1->SetMax(100);
    // Starts at 100 to match the slider's start threshold of 100.
    UpDown1->SetPosition(100);
    UpDown1->SetIncrement(1);
    UpDown1->SetWrap(false);
    UpDown1->SetCursor(crCross);
    UpDown1->SetTabOrder(3);
    UpDown1->OnArrowClick = [this](TObject* Sender, TUDBtnType Button) { UpDown1Click(Sender, Button); };

    Button2 = Create<TButton>(this, "Button2");
    Button2->SetParent(this);
    Button2->SetBounds(379, 3, 54, 25);
    Button2->SetCaption("À propos");
    Button2->SetCursor(crHelp);
    Button2->SetTabOrder(4);
    Button2->OnClick = [this](TObject* Sender) { Button2Click(Sender); };

    Timer1 = Create<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    // 41 ms is about 24 ticks a second (1000 / 41 ≈ 24.4). The timer stays disabled until Button1
    // turns it on.
    Timer1->SetInterval(41);
    Timer1->SetOnTimer([this](TObject* Sender) { Timer1Timer(Sender); });

    Timer2 = Create<TTimer>(this, "Timer2");
    Timer2->SetEnabled(false);
    // Left off here. Each triggered frame hands this timer to RestartAlertDelay, and its tick
    // calls SoundAlert with it.
    Timer2->SetInterval(500);
    Timer2->SetOnTimer([this](TObject* Sender) { Timer2Timer(Sender); });

    // FormCreate runs once the form is created, after every component above exists.
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
}

void TForm26::FormCreate(TObject*) {
    // The camera link is opened against this form before any tick can call FetchFrame.
    OpenCameraLink(this);
    SetDoubleBuffered(true);
}

void TForm26::Timer1Timer(TObject*) {
    FetchFrame(Image1);
    // FrameCount counts ticks that fetched a frame, whether or not they trigger.
    ++FrameCount;
    Label1->SetCaption(IntToStr(FrameCount));
    // Brightness is measured on the frame just fetched, so the count, the measure and any photo
    // all refer to the same frame.
    const int BrightnessSum = MeasureBrightness(Image1, Label4);
    const int LightPercent = ScaleStep(Gauge1, BrightnessSum);
    // Untriggered ticks paint red on white and triggered ones blue on yellow, so the strip records
    // which ticks fired.
    TColor DotColor = clRed;
    TColor BackColor = clWhite;
    if (IsTriggered(LightPercent, Threshold())) {
        RestartAlertDelay(CheckBox1, Timer2);
        // PhotoCount is passed by reference; SavePhoto raises it and shows it in Label2.
        SavePhoto(Image1, Image2, Label2, PhotoCount);
        DotColor = clBlue;
        BackColor = clYellow;
    }
    PaintStripColumn(Image3, StripColumn, DotColor, BackColor, LightPercent);
}

void TForm26::Timer2Timer(TObject*) { SoundAlert(Timer2); }

void TForm26::Button1Click(TObject*) {
    // Each click flips the capture loop between running and stopped.
    Timer1->SetEnabled(!Timer1->Enabled());
    // The caption says what the timer now does, even after a start that
    // found no timer to run on.
    Button1->SetCaption(Timer1->Enabled() ? "Stop" : "Démarrer");
}

// Shows the about window non-modally; the main window stays usable meanwhile.
void TForm26::Button2Click(TObject*) { AboutBox->Show(); }

// Moving the slider updates the percentage label and the arrows to match.
void TForm26::TrackBar1Change(TObject*) { FollowSlider(TrackBar1, Label3, UpDown1); }

// Which arrow it was does not matter: the arrows already hold the new value.
void TForm26::UpDown1Click(TObject*, TUDBtnType) { FollowArrows(UpDown1, TrackBar1); }
