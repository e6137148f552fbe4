#pragma once
// Labels, push buttons and check boxes.

#include "platform/vcl/Controls.h"

#include <string>
#include <vector>

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    // While on, the label is as wide and as high as its text.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    // Breaks the text into lines at spaces to fit the width.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // The lines the text is drawn in.
    std::vector<std::string> Lines() const;

    void Paint(TCanvas& Canvas) override;
    void AdjustBounds();
    void ScaleBy(int M, int D) override;

protected:
    void TextChanged() override;

private:
    bool FAutoSize = true;
    bool FWordWrap = false;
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

protected:
    // Shown pushed in: held down by the mouse with the pointer over it, or
    // by Space.
    bool Pushed() const { return FSpacePressed || (FMouseDown && FPointerInside); }

private:
    bool FSpacePressed = false;
    bool FMouseDown = false;
    bool FPointerInside = false;
};

class TButton : public TButtonControl {
public:
    explicit TButton(TComponent* AOwner);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }

    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void Paint(TCanvas& Canvas) override;
    void Click() override;

private:
    bool FDefault = false;
    bool FCancel = false;
    int FModalResult = 0;
};

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    // A click toggles the box, as the user's click does.
    void Click() override;
    void Paint(TCanvas& Canvas) override;

private:
    bool FChecked = false;
};
