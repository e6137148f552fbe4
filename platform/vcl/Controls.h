#pragma once
// Controls: the visible components. Windowed controls (TWinControl) own an
// emulated window; graphic controls (TGraphicControl) are drawn by the
// windowed control that holds them.

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/types.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

class TWinControl;

enum class TCursor { crDefault, crArrow, crCross, crHelp };
using enum TCursor;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
using enum TAlignment;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using enum TMouseButton;

enum class TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft };
using enum TShiftStateItem;

// The keys and buttons held during a mouse or key event.
class TShiftState {
public:
    TShiftState& operator<<(TShiftStateItem Item) {
        FBits |= Bit(Item);
        return *this;
    }
    bool Contains(TShiftStateItem Item) const { return (FBits & Bit(Item)) != 0; }
    bool operator==(const TShiftState&) const = default;

private:
    static unsigned Bit(TShiftStateItem Item) { return 1u << static_cast<unsigned>(Item); }
    unsigned FBits = 0;
};

// The shift state of a mouse message.
TShiftState MouseShiftState(WPARAM Keys);

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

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
    // A point of the control's own area, on the screen.
    POINT ClientToScreen(POINT Point) const;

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
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Asks for a repaint of the control's area of the window it is drawn on.
    void Invalidate();
    // Only `Area` of the control (its own coordinates) needs repainting.
    void InvalidateArea(const TRect& Area);
    // Repaints now what is waiting to be repainted.
    void Update();

    // The font the control draws with: its parent's while ParentFont is on,
    // else its own.
    TFont* Font() { return &FFont; }
    const TFont& EffectiveFont() const;
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);

    // Draws the control onto `Canvas`, whose origin is the control's
    // top-left corner.
    virtual void Paint(TCanvas& Canvas);
    // True when Paint sets every pixel of the control's area, so nothing
    // needs painting under it first.
    virtual bool Opaque() const { return false; }
    // The control's rectangle in the client area of its top-level window.
    TRect BoundsInTopLevel() const;
    // The rectangle as the parent sees it.
    TRect BoundsRect() const { return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }

    // Scales position and size by M / D (density change).
    virtual void ScaleBy(int M, int D);

protected:
    // A length of the control's own drawing (a glyph, a box) at 96 dots
    // per inch, scaled as its bounds have been.
    int Scaled(int Length) const;
    friend class TWinControl;
    virtual void TextChanged() { Invalidate(); }
    virtual void VisibleChanged() { Invalidate(); }
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

private:
    // The scale ScaleBy has applied so far, FScaleM / FScaleD.
    int FScaleM = 1;
    int FScaleD = 1;
    // Area in the control's coordinates, nullptr for all of it.
    void InvalidatePart(const TRect* Area);
    // A press began on the control: releasing the button over it clicks it.
    bool FClicked = false;
    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FCaption;
    TColor FColor = clBtnFace;
    TCursor FCursor = crDefault;
    bool FShowHint = false;
    TFont FFont;
    bool FParentFont = true;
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

    void SetParent(TWinControl* AParent) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetEnabled(bool Value) override;

    // Focus: only a control that is visible and enabled, and inside
    // windows that are, can take it.
    bool CanFocus() const;
    bool Focused() const;
    // Raises EInvalidOperation when the control cannot take the focus.
    void SetFocus();
    // The windowed controls inside this one in tab order: each parent's
    // children by TabOrder, each followed by the controls inside it.
    std::vector<TWinControl*> TabOrderList() const;
    // The control after (or before) `Current` in tab order that can take
    // the focus, going round; from the start (or end) when `Current` is
    // null or not in the list.
    TWinControl* FindNextControl(TWinControl* Current, bool GoForward, bool CheckTabStop) const;
    void SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop);
    // The graphic control drawn at a point of the client area, topmost
    // first; disabled and hidden ones are passed over.
    TControl* ControlAtPos(int X, int Y) const;

    // The control's own message handling; the platform routes the messages
    // of its window here.
    virtual LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam);

    // Paints the control and the controls inside it: graphic controls in
    // creation order, later over earlier, then windowed ones over them.
    void PaintTree(TCanvas& Canvas, const TRect& Area);
    void ScaleBy(int M, int D) override;

protected:
    friend class TControl;
    virtual DWORD WindowStyle() const;
    virtual DWORD WindowExStyle() const { return 0; }
    // The rectangle the window gets for the control's bounds: for a child,
    // the bounds in its parent's client area.
    virtual RECT WindowRectOf(int ALeft, int ATop, int AWidth, int AHeight) const;
    virtual HWND WindowParentHandle();
    virtual void CreateWnd();
    void DestroyHandle();
    void VisibleChanged() override;
    // A control inside this top-level one took the focus.
    virtual void ChildFocused(TWinControl*) {}

private:
    static LRESULT StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    TWinControl* TopLevel();
    // Mouse messages go to the graphic control under the pointer, or to
    // the graphic control that a press began on until the release.
    bool RouteMouse(UINT Msg, WPARAM WParam, LPARAM LParam);

    HWND FHandle = nullptr;
    TControl* FMouseControl = nullptr;
    std::vector<TControl*> FControls;
    int FTabOrder = -1;
    bool FTabStop = false;
};

// Reports an exception that left an event handler; the application's error
// report shows it. The dispatchers of the component library call this.
void HandleDispatchException(const std::exception& E);
