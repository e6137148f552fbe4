#pragma once
// The slider (track bar) and the up/down arrows.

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

    TNotifyEvent OnChange;

protected:
    void Changed();

private:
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

class TUpDown : public TWinControl {
public:
    using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

    explicit TUpDown(TComponent* AOwner);

    std::int16_t Min() const { return FMin; }
    std::int16_t Max() const { return FMax; }
    void SetMin(std::int16_t Value) { FMin = Value; }
    void SetMax(std::int16_t Value) { FMax = Value; }
    std::int16_t Position() const { return FPosition; }
    // From the program: stored and shown, never an OnClick.
    void SetPosition(int Value);
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value) { FWrap = Value; }
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value) { FOrientation = Value; }

    TUDClickEvent OnClick;

private:
    std::int16_t FMin = 0;
    std::int16_t FMax = 100;
    std::int16_t FPosition = 0;
    int FIncrement = 1;
    bool FWrap = false;
    TUDOrientation FOrientation = udVertical;
};
