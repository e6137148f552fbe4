#pragma once
// Labels, push buttons and check boxes.

#include "platform/vcl/Controls.h"

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value) { FAutoSize = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; }

private:
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
};

// BM_CLICK: clicks a button as the user would.
constexpr UINT BM_CLICK = 0x00F5;

// What push buttons and check boxes share: a click by the mouse (press and
// release over the control), by Space (press and release), and focus on
// the press.
class TButtonControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
    bool FSpacePressed = false;
};

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* AOwner);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }

    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
    bool FDefault = false;
    int FModalResult = 0;
};

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    // A click toggles the box, as the user's click does.
    void Click() override;

private:
    bool FChecked = false;
};
