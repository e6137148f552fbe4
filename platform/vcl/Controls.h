#pragma once
// Controls: the visible components. Windowed controls (TWinControl) own an
// emulated window; graphic controls (TGraphicControl) are drawn by the
// windowed control that holds them.

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/types.h"

#include <exception>
#include <string>
#include <vector>

class TWinControl;

enum class TCursor { crDefault, crArrow, crCross, crHelp };
using enum TCursor;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // The control's rectangle in its top-level window's client area.
    RECT ClientRectInForm() const;

    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value) { FCursor = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }

    TNotifyEvent OnClick;
    virtual void Click();

    // Asks for a repaint of the window the control is drawn on.
    void Invalidate();

protected:
    virtual void TextChanged() { Invalidate(); }

private:
    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FCaption;
    TColor FColor = clBtnFace;
    TCursor FCursor = crDefault;
    bool FShowHint = false;
};

class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }

    const std::vector<TControl*>& Controls() const { return FControls; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value) { FTabOrder = Value; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetEnabled(bool Value) override;

    // The control's own message handling; the platform routes the messages
    // of its window here.
    virtual LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam);

protected:
    friend class TControl;
    virtual DWORD WindowStyle() const;
    virtual HWND WindowParentHandle();
    virtual void CreateWnd();
    void DestroyHandle();

private:
    static LRESULT StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

    HWND FHandle = nullptr;
    std::vector<TControl*> FControls;
    int FTabOrder = -1;
    bool FTabStop = false;
};

// Reports an exception that left an event handler; the application's error
// report shows it. The dispatchers of the component library call this.
void HandleDispatchException(const std::exception& E);
