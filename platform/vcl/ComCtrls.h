#pragma once
// The slider (track bar) and the up/down arrows.
//
// Both repeat while the mouse button is held on them: a first step at the
// press, the next after 500 ms, then one every 50 ms, as a desktop's scroll
// arrows do.

#include "platform/vcl/Controls.h"

#include <cstdint>
#include <functional>

enum class TTrackBarOrientation { trHorizontal, trVertical };
using enum TTrackBarOrientation;

enum class TTickStyle { tsNone, tsAuto, tsManual };
using enum TTickStyle;

class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* AOwner);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    void SetMin(int Value);
    void SetMax(int Value);
    int Position() const { return FPosition; }
    // From the program: clamped into Min..Max; OnChange fires once, and only
    // when the position really changes.
    void SetPosition(int Value);
    int LineSize() const { return FLineSize; }
    void SetLineSize(int Value) { FLineSize = Value; }
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value) { FPageSize = Value; }
    TTrackBarOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TTrackBarOrientation Value) { FOrientation = Value; }
    TTickStyle TickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle Value) { FTickStyle = Value; }

    // OnChange follows every step the user makes: dragging the thumb (at
    // each move that changes the position), clicking the channel (PageSize
    // toward the pointer, repeated while held until the thumb reaches it),
    // and the keys (arrows by LineSize, Page Up and Page Down by PageSize,
    // Home to Min, End to Max; up and left toward Min). It fires also when
    // the step leaves the position as it was, and once more at the end of
    // each mouse or key action, when the button or key is let go.
    TNotifyEvent OnChange;

    // Where the thumb is drawn, in the control's own coordinates: 11 pixels
    // along the channel, centred on the position's place. The channel runs
    // 8 pixels in from each end; Min is at its top (or left) end.
    RECT ThumbRect() const;
    RECT ChannelRect() const;

    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void Paint(TCanvas& Canvas) override;

protected:
    void Changed();

private:
    enum class TTracking { None, Thumb, Channel };

    int AlongOf(LPARAM LParam) const;
    int ChannelFirst() const;
    int ChannelLast() const;
    int ThumbCentre(int APosition) const;
    // The user's step: the position is clamped and stored, and OnChange
    // fires whether it moved or not.
    void Scroll(int NewPosition);
    void PageTowardPointer();
    void EndTracking();

    TTracking FTracking = TTracking::None;
    int FPressAlong = 0;
    int FPressPosition = 0;
    int FPointerAlong = 0;
    int FPageDirection = 0;
    bool FKeyStepped = false;

    int FMin = 0;
    int FMax = 10;
    int FPosition = 0;
    int FLineSize = 1;
    int FPageSize = 2;
    TTrackBarOrientation FOrientation = trHorizontal;
    TTickStyle FTickStyle = tsAuto;
};

enum class TUDBtnType { btNext, btPrev };
using enum TUDBtnType;

enum class TUDOrientation { udHorizontal, udVertical };
using enum TUDOrientation;

using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

class TUpDown : public TWinControl {
public:
    explicit TUpDown(TComponent* AOwner);

    std::int16_t Min() const { return FMin; }
    std::int16_t Max() const { return FMax; }
    void SetMin(std::int16_t Value) { FMin = Value; }
    void SetMax(std::int16_t Value) { FMax = Value; }
    std::int16_t Position() const { return FPosition; }
    // From the program: stored and shown, never an OnArrowClick.
    void SetPosition(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value) { FOrientation = Value; }

    // Fires after each step of an arrow that changed the position, with
    // the new position already held; at a limit without Wrap nothing
    // changes and nothing fires. Up (or right) is btNext and raises the
    // position; the up arrow is the top half of a vertical control. Named
    // apart from TControl::OnClick, which it would otherwise hide with
    // another type.
    TUDClickEvent OnArrowClick;

    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void Paint(TCanvas& Canvas) override;

private:
    TUDBtnType ArrowAt(int X, int Y) const;
    bool OnPressedArrow(int X, int Y) const;
    void Step(TUDBtnType Button);
    void EndPress();

    bool FPressing = false;
    TUDBtnType FPressed = btNext;
    bool FPointerOnPressed = false;

    std::int16_t FMin = 0;
    std::int16_t FMax = 100;
    std::int16_t FPosition = 0;
    int FIncrement = 1;
    bool FWrap = false;
    TUDOrientation FOrientation = udVertical;
};
