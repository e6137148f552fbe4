#pragma once
// Pictures and timers.

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    TPicture* Picture() { return &FPicture; }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value) { FStretch = Value; }

    void Paint(TCanvas& Canvas) override;
    bool Opaque() const override;

private:
    TPicture FPicture;
    bool FStretch = false;
};

enum class TPanelBevel { bvNone, bvLowered, bvRaised };
using enum TPanelBevel;

// A panel: a filled box with a bevel, holding other controls.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);

    void Paint(TCanvas& Canvas) override;

private:
    TPanelBevel FBevelOuter = bvRaised;
    TPanelBevel FBevelInner = bvNone;
};

// A timer component with a hidden window of its own that takes its
// WM_TIMER messages. Switching it acts only on a real change.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    // Raises EOutOfResources "Pas assez de timers disponibles" when the
    // system has no timer left; the timer then stays marked as on.
    void SetEnabled(bool Value);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned Value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

private:
    static LRESULT WndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    void UpdateTimer();

    bool FEnabled = true;
    unsigned FInterval = 1000;
    TNotifyEvent FOnTimer;
    HWND FWindowHandle = nullptr;
};
