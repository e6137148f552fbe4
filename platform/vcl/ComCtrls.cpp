/*
 * Implements a track bar and up/down arrows that paint on a canvas and are driven by window
 * messages. Each WndProc takes the mouse press with capture and a repeat timer: one step at the
 * press, the timer rearmed at the short interval after the first delay, and release, capture loss
 * or a stray tick ending it. The track bar maps positions to pixels through ThumbCentre along the
 * channel, and Scroll reports every user step while SetPosition reports only changes. Messages not
 * handled fall through to TWinControl::WndProc.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/win/draw.h"
#include "platform/win/input_calls.h"
#include "platform/win/winuser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kEndInset = 8;
constexpr int kThumbHalf = 5;  // the thumb is 2 * 5 + 1 pixels long
constexpr int kThumbSideInset = 4;
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kRepeatDelayMs = 500;
constexpr UINT kRepeatIntervalMs = 50;

// a * b / c rounded to the nearest, for a, b >= 0 and c > 0.
int MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) { return static_cast<int>((2 * a * b + c) / (2 * c)); }

bool IsStepKey(WPARAM Key) {
    switch (Key) {
        case VK_UP:
        case VK_LEFT:
        case VK_DOWN:
        case VK_RIGHT:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: return true;
        default: return false;
    }
}

}  // namespace

// ---- TTrackBar

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }

void TTrackBar::SetMin(int Value) {
    FMin = Value;
    // Raising Min above Max drags Max with it; SetPosition then reclamps, which can fire OnChange.
    if (FMax < FMin) FMax = FMin;
    SetPosition(FPosition);
}

void TTrackBar::SetMax(int Value) {
    FMax = Value;
    if (FMin > FMax) FMin = FMax;
    SetPosition(FPosition);
}

void TTrackBar::SetPosition(int Value) {
    // Clamped before the comparison, so a value outside the range that clamps to the current
    // position does nothing.
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition) return;
    FPosition = Value;
    Invalidate();
    Changed();
}

void TTrackBar::Changed() {
    if (OnChange) OnChange(this);
}

int TTrackBar::ChannelFirst() const { return kEndInset; }

int TTrackBar::ChannelLast() const {
    const int length = FOrientation == trVertical ? Height() : Width();
    // Never below ChannelFirst, so a control shorter than 17 pixels gets a zero-length channel.
    // Width 100 gives 8..91.
    return std::max(ChannelFirst(), length - 1 - kEndInset);
}

int TTrackBar::ThumbCentre(int APosition) const {
    const int range = FMax - FMin;
    // Min equal to Max: the thumb sits at the channel's start.
    if (range <= 0) return ChannelFirst();
    // With Min 0, Max 10 and width 100 the span is 83; position 5 gives 8 + round(41.5) = 50.
    return ChannelFirst() + MulDivRound(APosition - FMin, ChannelLast() - ChannelFirst(), range);
}

RECT TTrackBar::ThumbRect() const {
    const int c = ThumbCentre(FPosition);
    if (FOrientation == trVertical)
        return RECT{kThumbSideInset, c - kThumbHalf, Width() - kThumbSideInset, c + kThumbHalf + 1};
    return RECT{c - kThumbHalf, kThumbSideInset, c + kThumbHalf + 1, Height() - kThumbSideInset};
}

RECT TTrackBar::ChannelRect() const {
    // Four pixels wide, centred across, and including ChannelLast, hence the +1.
    if (FOrientation == trVertical) return RECT{Width() / 2 - 2, ChannelFirst(), Width() / 2 + 2, ChannelLast() + 1};
    return RECT{ChannelFirst(), Height() / 2 - 2, ChannelLast() + 1, Height() / 2 + 2};
}

int TTrackBar::AlongOf(LPARAM LParam) const {
    // The macros sign-extend, so under capture a pointer left of or above the control gives a
    // negative value.
    return FOrientation == trVertical ? GET_Y_LPARAM(LParam) : GET_X_LPARAM(LParam);
}

void TTrackBar::Scroll(int NewPosition) {
    NewPosition = std::clamp(NewPosition, FMin, FMax);
    // Unlike SetPosition, repaints only on a change but reports every call.
    if (NewPosition != FPosition) {
        FPosition = NewPosition;
        Invalidate();
    }
    Changed();
}

void TTrackBar::PageTowardPointer() {
    // Only while the pointer is still beyond the thumb on the side the
    // press began: the thumb stops under it.
    const int c = ThumbCentre(FPosition);
    // The thumb's edges are c ± 5. With the centre at 50, the pointer at 30 and direction -1, it
    // pages while 30 < c - 5, so paging stops once the centre is at 35 or less.
    const bool beyond = FPageDirection < 0 ? FPointerAlong < c - kThumbHalf : FPointerAlong > c + kThumbHalf;
    if (beyond) Scroll(FPosition + FPageDirection * FPageSize);
}

void TTrackBar::EndTracking() {
    FTracking = TTracking::None;
    // The timer can only exist on a window, so it is killed only when a handle exists.
    if (HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
}

LRESULT TTrackBar::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case WM_LBUTTONDOWN: {
            // The track bar takes the focus on a click; the arrows do not.
            if (CanFocus() && !Focused()) SetFocus();
            const int along = AlongOf(LParam);
            const int c = ThumbCentre(FPosition);
            FPointerAlong = along;
            SetCapture(Handle());
            // Within the thumb, edges included, a press starts a drag; anywhere else it pages.
            if (along >= c - kThumbHalf && along <= c + kThumbHalf) {
                FTracking = TTracking::Thumb;
                FPressAlong = along;
                // Drags are measured from these press values, not move by move, so rounding never
                // builds up.
                FPressPosition = FPosition;
                return 0;
            }
            FTracking = TTracking::Channel;
            // A press at c is on the thumb, so the direction here is never zero; it stays fixed
            // until release.
            FPageDirection = along < c ? -1 : 1;
            // First repeat after the delay; the first page happens now.
            SetTimer(Handle(), kRepeatTimer, kRepeatDelayMs, nullptr);
            PageTowardPointer();
            return 0;
        }
        case WM_MOUSEMOVE:
            if (FTracking == TTracking::None) return 0;
            FPointerAlong = AlongOf(LParam);
            if (FTracking == TTracking::Thumb) {
                // The thumb keeps its place under the pointer: moving the
                // whole channel's length moves the whole range.
                const int span = ChannelLast() - ChannelFirst();
                const int moved = FPointerAlong - FPressAlong;
                int next = FPressPosition;
                if (span > 0) {
                    // The rounded distance is signed afterwards, so equal moves either way give
                    // equal steps: span 83, range 10 and a move of 21 give round(2.53) = 3.
                    const int steps = MulDivRound(std::abs(moved), FMax - FMin, span);
                    next += moved < 0 ? -steps : steps;
                }
                next = std::clamp(next, FMin, FMax);
                // During a drag OnChange fires only when the position actually moves.
                if (next != FPosition) Scroll(next);
            }
            return 0;
        case WM_TIMER:
            // Other timers go to the base class.
            if (WParam != kRepeatTimer) break;
            if (FTracking != TTracking::Channel) {
                KillTimer(Handle(), kRepeatTimer);
                return 0;
            }
            // Setting the same timer id again replaces the first delay with the repeat interval.
            SetTimer(Handle(), kRepeatTimer, kRepeatIntervalMs, nullptr);
            PageTowardPointer();
            return 0;
        case WM_LBUTTONUP:
            if (FTracking == TTracking::None) return 0;
            EndTracking();
            ReleaseCapture();
            // The closing OnChange of a mouse action; losing capture gives none.
            Changed();
            return 0;
        case WM_CAPTURECHANGED:
            // Taken away (a failure, the control disabled): the action ends
            // where it is, without a word.
            if (FTracking != TTracking::None) EndTracking();
            return 0;
        case WM_KEYDOWN:
            if (!IsStepKey(WParam)) break;
            // Marks that this control saw the key go down, so only such a key's release sends the
            // closing OnChange.
            FKeyStepped = true;
            switch (WParam) {
                case VK_UP:
                // Up and left go toward Min, down and right toward Max.
                case VK_LEFT: Scroll(FPosition - FLineSize); break;
                case VK_DOWN:
                case VK_RIGHT: Scroll(FPosition + FLineSize); break;
                case VK_PRIOR: Scroll(FPosition - FPageSize); break;
                case VK_NEXT: Scroll(FPosition + FPageSize); break;
                case VK_HOME: Scroll(FMin); break;
                case VK_END: Scroll(FMax); break;
                default: break;
            }
            return 0;
        case WM_KEYUP:
            if (!IsStepKey(WParam) || !FKeyStepped) break;
            FKeyStepped = false;
            Changed();
            return 0;
        // Focus loss forgets the pressed key, so no closing OnChange fires for it; the message
        // still reaches the base class.
        case WM_KILLFOCUS: FKeyStepped = false; break;
        default: break;
    }
    return TWinControl::WndProc(Msg, WParam, LParam);
}

// ---- TUpDown

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {}

void TUpDown::SetPosition(int Value) {
    // Truncated to 16 bits and not clamped to Min..Max: 70000 is stored as 4464.
    const auto v = static_cast<std::int16_t>(Value);
    if (v == FPosition) return;
    FPosition = v;
    Invalidate();
}

TUDBtnType TUpDown::ArrowAt(int X, int Y) const {
    // Vertical: the upper half is btNext, and the middle row at h / 2 belongs to btPrev.
    // Horizontal: the right half, middle column included, is btNext.
    if (FOrientation == udVertical) return Y < Height() / 2 ? btNext : btPrev;
    return X >= Width() / 2 ? btNext : btPrev;
}

bool TUpDown::OnPressedArrow(int X, int Y) const {
    return X >= 0 && Y >= 0 && X < Width() && Y < Height() && ArrowAt(X, Y) == FPressed;
}

void TUpDown::Step(TUDBtnType Button) {
    // Summed in int, so the limit checks see the true value. With Min 0, Max 10, Increment 3 and
    // position 9, the sum 12 becomes 10, or 0 with Wrap, which jumps to the other limit rather
    // than carrying the remainder.
    int next = FPosition + (Button == btNext ? FIncrement : -FIncrement);
    if (next > FMax) next = FWrap ? FMin : FMax;
    if (next < FMin) next = FWrap ? FMax : FMin;
    // At a limit without Wrap the position is unchanged and no event fires.
    if (next == FPosition) return;
    FPosition = static_cast<std::int16_t>(next);
    Invalidate();
    if (OnArrowClick) OnArrowClick(this, Button);
}

void TUpDown::EndPress() {
    FPressing = false;
    if (HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
    Invalidate();
}

LRESULT TUpDown::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // Decoded for every message but used only by the mouse cases.
    const int x = GET_X_LPARAM(LParam);
    const int y = GET_Y_LPARAM(LParam);
    switch (Msg) {
        case WM_LBUTTONDOWN:
            // The arrows leave the focus where it is.
            FPressing = true;
            FPressed = ArrowAt(x, y);
            FPointerOnPressed = true;
            SetCapture(Handle());
            SetTimer(Handle(), kRepeatTimer, kRepeatDelayMs, nullptr);
            Invalidate();
            // The first step comes at once; the timer brings the next after the delay.
            Step(FPressed);
            return 0;
        case WM_MOUSEMOVE:
            // Off the arrow the repeat waits; back on it, it goes on.
            if (FPressing && OnPressedArrow(x, y) != FPointerOnPressed) {
                FPointerOnPressed = !FPointerOnPressed;
                Invalidate();
            }
            return 0;
        case WM_TIMER:
            if (WParam != kRepeatTimer) break;
            if (!FPressing) {
                KillTimer(Handle(), kRepeatTimer);
                return 0;
            }
            SetTimer(Handle(), kRepeatTimer, kRepeatIntervalMs, nullptr);
            // Off the arrow the timer keeps running at the interval but steps nothing.
            if (FPointerOnPressed) Step(FPressed);
            return 0;
        case WM_LBUTTONUP:
            if (!FPressing) return 0;
            EndPress();
            // Release sends no event, unlike the track bar's closing OnChange.
            ReleaseCapture();
            return 0;
        case WM_CAPTURECHANGED:
            if (FPressing) EndPress();
            return 0;
        default: break;
    }
    return TWinControl::WndProc(Msg, WParam, LParam);
}

// ---- Looks

void TTrackBar::Paint(TCanvas& Canvas) {
    const int w = Width(), h = Height();
    Canvas.Brush.Color = Color();
    Canvas.Brush.Style = bsSolid;
    Canvas.FillRect(Rect(0, 0, w, h));
    // The channel: a sunken groove along the control.
    const RECT channel = ChannelRect();
    Canvas.Brush.Color = clWhite;
    Canvas.FillRect(channel);
    // The sunken edge is drawn over the filled channel.
    Canvas.DrawEdge(channel, win::Edge::Sunken);
    // The thumb: a raised block across the channel.
    const RECT thumb = ThumbRect();
    Canvas.Brush.Color = clBtnFace;
    Canvas.FillRect(thumb);
    Canvas.DrawEdge(thumb, win::Edge::Raised);
    // Drawn last, around the whole control.
    if (Focused()) Canvas.DrawFocusRect(Rect(0, 0, w, h));
}

void TUpDown::Paint(TCanvas& Canvas) {
    const int w = Width(), h = Height();
    // Two arrow buttons: next (up) and previous (down), or right and left.
    const bool vertical = FOrientation == udVertical;
    const TRect next = vertical ? Rect(0, 0, w, h / 2) : Rect(w / 2, 0, w, h);
    const TRect prev = vertical ? Rect(0, h / 2, w, h) : Rect(0, 0, w / 2, h);
    for (const TUDBtnType kind : {btNext, btPrev}) {
        const TRect r = kind == btNext ? next : prev;
        // Drawn pushed only while the pointer is still on the pressed arrow.
        const bool pushed = FPressing && FPressed == kind && FPointerOnPressed;
        Canvas.Brush.Color = clBtnFace;
        Canvas.Brush.Style = bsSolid;
        Canvas.FillRect(r);
        if (pushed)
            Canvas.Frame3D(r, TColor(0x80000010), TColor(0x80000010));
        else
            Canvas.DrawEdge(r, win::Edge::Button);
        // A filled triangle, three rows high at 96 dots per inch, centred
        // (one pixel lower while pushed).
        const int rows = std::max(3, Scaled(3));
        // The middle pixel, rounded down on even sizes: a rectangle from 0 to 15 gives 7.
        const int cx = (r.left + r.right - 1) / 2 + (pushed ? 1 : 0);
        const int cy = (r.top + r.bottom - 1) / 2 + (pushed ? 1 : 0);
        const TColor ink = Enabled() ? clBlack : TColor(0x80000010);
        for (int row = 0; row < rows; ++row) {
            // Row 0 is the tip.
            const int tip = rows / 2;
            if (vertical) {
                // btNext points up, with its tip on top; btPrev is mirrored.
                const int y = kind == btNext ? cy - tip + row : cy + tip - row;
                for (int x = cx - row; x <= cx + row; ++x) Canvas.Plot(x, y, ink);
            } else {
                // Horizontally btNext points right and btPrev left.
                const int x = kind == btNext ? cx + tip - row : cx - tip + row;
                for (int y = cy - row; y <= cy + row; ++y) Canvas.Plot(x, y, ink);
            }
        }
    }
}
