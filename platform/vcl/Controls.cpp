/*
 * Implements the control tree. TControl keeps bounds, visibility, text, colour and font relative
 * to a TWinControl parent, and each change asks the top-level window to repaint the rectangle it
 * affects. Graphic controls have no window of their own, so the PaintTree of the windowed control
 * holding them draws them. TWinControl creates its window on demand through Handle(), creating the
 * windows of its windowed children along with it, and StdWndProc finds the object through
 * GWLP_USERDATA and hands messages to WndProc. RouteMouse sends mouse messages to the graphic
 * control under the pointer, and capture holds a press there until release; Tab walks the
 * top-level control's TabOrderList to move the focus.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/SysUtils.h"
#include "platform/win/input_calls.h"
#include "platform/win/winuser.h"

#include <algorithm>
#include <numeric>
#include <climits>

namespace {
// Every windowed control shares this one window class, and CreateWnd registers it again on each
// call.
constexpr const char* kControlClass = "FulgrenixControl";

// X and Y are in the control's own coordinates, so the test is against 0..Width-1 and 0..Height-1.
bool Inside(const TControl* Control, int X, int Y) {
    return X >= 0 && Y >= 0 && X < Control->Width() && Y < Control->Height();
}
}  // namespace

// WParam of a mouse message carries Shift, Ctrl and the left button but not Alt, so Alt is read
// from the keyboard; a negative GetKeyState result means the key is down.
TShiftState MouseShiftState(WPARAM Keys) {
    TShiftState shift;
    if (Keys & MK_SHIFT) shift << ssShift;
    if (Keys & MK_CONTROL) shift << ssCtrl;
    if (Keys & MK_LBUTTON) shift << ssLeft;
    if (GetKeyState(VK_MENU) < 0) shift << ssAlt;
    return shift;
}

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

// Detaching removes this control from its parent's list and mouse target, so the parent keeps no
// pointer to it.
TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (FParent != nullptr) {
        // The old area is invalidated while the control is still in the tree, since afterwards
        // InvalidatePart could no longer reach the window it was drawn on.
        Invalidate();
        // Clearing a pending press target keeps RouteMouse from calling into a control that has
        // left.
        if (FParent->FMouseControl == this) FParent->FMouseControl = nullptr;
        auto& siblings = FParent->FControls;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    FParent = AParent;
    if (FParent != nullptr) {
        // Appended last, the control is painted over its earlier siblings and hit-tested before
        // them.
        FParent->FControls.push_back(this);
        Invalidate();
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Invalidating both before and after the change repaints the uncovered old rectangle as well
    // as the new one.
    Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
}

POINT TControl::ClientToScreen(POINT Point) const {
    // Children sit at their Left, Top in the parent's client area, so the
    // offsets add up; the top-level window knows where its client area is.
    const TControl* c = this;
    // Example: a control at (5, 7) inside a panel at (10, 20) on the top-level form turns point
    // (1, 1) into (16, 28) in the form's client area.
    for (; c->FParent != nullptr; c = c->FParent) {
        Point.x += c->FLeft;
        Point.y += c->FTop;
    }
    const auto* top = dynamic_cast<const TWinControl*>(c);
    // Without a window, the top-level control's own Left and Top are added as the position of its
    // client area.
    if (top != nullptr && top->HandleAllocated()) {
        ::ClientToScreen(const_cast<TWinControl*>(top)->Handle(), &Point);
    } else {
        Point.x += c->FLeft;
        Point.y += c->FTop;
    }
    return Point;
}

void TControl::SetVisible(bool Value) {
    // These setters return early on an unchanged value, so a redundant call triggers no repaint or
    // notification.
    if (Value == FVisible) return;
    FVisible = Value;
    VisibleChanged();
}

void TControl::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Invalidate();
}

void TControl::SetCaption(const std::string& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    TextChanged();
}

void TControl::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Invalidate();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

TRect TControl::BoundsInTopLevel() const {
    TRect r{0, 0, FWidth, FHeight};
    // The top-level control's own Left and Top are never added, since its client area is the frame
    // the rectangle is measured in.
    for (const TControl* c = this; c->FParent != nullptr; c = c->FParent) {
        r.left += c->FLeft;
        r.right += c->FLeft;
        r.top += c->FTop;
        r.bottom += c->FTop;
    }
    return r;
}

void TControl::Invalidate() { InvalidatePart(nullptr); }

void TControl::InvalidateArea(const TRect& Area) { InvalidatePart(&Area); }

void TControl::InvalidatePart(const TRect* Area) {
    // Only a control on a window that exists has anything to repaint.
    const TControl* c = this;
    while (c->FParent != nullptr) c = c->FParent;
    const auto* top = dynamic_cast<const TWinControl*>(c);
    // Handle() is not called here, so invalidating never creates a window; with no window there is
    // nothing to do.
    if (top == nullptr || !top->HandleAllocated()) return;
    const HWND window = const_cast<TWinControl*>(top)->Handle();
    if (!IsWindow(window)) return;
    // The top-level window's own area is its client area.
    if (c == this) {
        // FALSE asks for no background erase; the control tree paints the whole area itself.
        InvalidateRect(window, Area, FALSE);
        return;
    }
    const TRect bounds = BoundsInTopLevel();
    TRect area = TRect{0, 0, FWidth, FHeight};
    // The requested area is clipped to the control in its own coordinates, then shifted into the
    // top-level client area. Example: a 30 x 40 control at (10, 20) asked for {25, 35, 50, 60}
    // keeps {25, 35, 30, 40} and invalidates {35, 55, 40, 60}.
    if (Area != nullptr) area = win::IntersectRects(*Area, area);
    if (win::IsEmptyRect(area)) return;
    area = TRect{area.left + bounds.left, area.top + bounds.top, area.right + bounds.left, area.bottom + bounds.top};
    InvalidateRect(window, &area, FALSE);
}

void TControl::Update() {
    const TControl* c = this;
    while (c->FParent != nullptr) c = c->FParent;
    const auto* top = dynamic_cast<const TWinControl*>(c);
    // InvalidatePart puts every invalidated rectangle on the top-level window, so that is the one
    // window updated.
    if (top != nullptr && top->HandleAllocated()) UpdateWindow(const_cast<TWinControl*>(top)->Handle());
}

const TFont& TControl::EffectiveFont() const {
    // Recurses up the parents until one has ParentFont off or has no parent, so the top-level
    // control always ends with its own FFont.
    if (FParentFont && FParent != nullptr) return FParent->EffectiveFont();
    return FFont;
}

void TControl::SetParentFont(bool Value) {
    if (Value == FParentFont) return;
    // Turning ParentFont off first copies the inherited font, so the control looks the same until
    // its own font is changed.
    if (!Value) FFont.Assign(EffectiveFont());
    FParentFont = Value;
    Invalidate();
}

void TControl::Paint(TCanvas&) {}

void TControl::ScaleBy(int M, int D) {
    const auto scale = [&](int v) { return MulDiv(v, M, D); };
    // Left and Top are scaled along with the size, so the layout keeps its proportions; MulDiv
    // rounds each value.
    SetBounds(scale(FLeft), scale(FTop), scale(FWidth), scale(FHeight));
    FScaleM *= M;
    FScaleD *= D;
    // The accumulated ratio is reduced each time so it does not grow without bound. Example:
    // ScaleBy(3, 2) then ScaleBy(2, 3) gives 6 / 6, reduced to 1 / 1.
    const int common = std::gcd(FScaleM, FScaleD);
    FScaleM /= common;
    FScaleD /= common;
}

// Example: after ScaleBy(3, 2), Scaled(16) returns 24.
int TControl::Scaled(int Length) const { return MulDiv(Length, FScaleM, FScaleD); }

// ---- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // The list is copied because each SetParent(nullptr) erases the child from FControls during
    // the loop; children are detached, not deleted.
    for (TControl* child : std::vector<TControl*>(FControls)) child->SetParent(nullptr);
    DestroyHandle();
}

HWND TWinControl::Handle() {
    // Any call may create the window, and with it the windows of the windowed children inside.
    if (FHandle == nullptr) CreateWnd();
    return FHandle;
}

DWORD TWinControl::WindowStyle() const {
    // Only a top-level control gets a caption bar, system menu and minimize box; a control with a
    // parent becomes a child window.
    DWORD style = Parent() != nullptr ? WS_CHILD : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    if (!Enabled()) style |= WS_DISABLED;
    if (TabStop()) style |= WS_TABSTOP;
    return style;
}

HWND TWinControl::WindowParentHandle() { return Parent() != nullptr ? Parent()->Handle() : nullptr; }

void TWinControl::CreateWnd() {
    WNDCLASSA wc;
    wc.lpfnWndProc = &TWinControl::StdWndProc;
    wc.lpszClassName = kControlClass;
    RegisterClassA(&wc);
    // The base WindowParentHandle calls the parent's Handle(), which creates the parent's window
    // first when it has none.
    const HWND parent = WindowParentHandle();
    const RECT r = WindowRectOf(Left(), Top(), Width(), Height());
    FHandle = CreateWindowExA(WindowExStyle(), kControlClass, Caption().c_str(), WindowStyle(), r.left, r.top,
                              r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, this);
    if (FHandle == nullptr) throw EOutOfResources("Erreur lors de la création de la fenêtre");
    // The object pointer is stored only after creation returns, so messages sent during
    // CreateWindowExA go through StdWndProc to DefWindowProcA.
    SetWindowLongPtrA(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!Enabled()) EnableWindow(FHandle, FALSE);
    // A top-level window is not shown here; only child windows follow Visible at creation.
    if (Parent() != nullptr && Visible()) ShowWindow(FHandle, SW_SHOW);
    // The windowed controls inside exist as windows as soon as this one
    // does, so that the pointer and the keyboard can reach them.
    for (TControl* child : FControls)
        if (auto* windowed = dynamic_cast<TWinControl*>(child)) windowed->HandleNeeded();
}

void TWinControl::SetParent(TWinControl* AParent) {
    if (AParent == Parent()) return;
    // A window belongs to one parent window: it is made anew in the new one.
    DestroyHandle();
    TControl::SetParent(AParent);
    if (AParent != nullptr && AParent->HandleAllocated()) HandleNeeded();
}

void TWinControl::VisibleChanged() {
    TControl::VisibleChanged();
    // Top-level windows are left as they are; only child windows are shown or hidden here.
    if (FHandle != nullptr && Parent() != nullptr) ShowWindow(FHandle, Visible() ? SW_SHOW : SW_HIDE);
}

void TWinControl::DestroyHandle() {
    if (FHandle == nullptr) return;
    const HWND h = FHandle;
    // FHandle is cleared and the user data zeroed before DestroyWindow, so messages sent during
    // destruction get DefWindowProcA instead of reaching this object.
    FHandle = nullptr;
    if (IsWindow(h)) {
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        DestroyWindow(h);
    }
}

RECT TWinControl::WindowRectOf(int ALeft, int ATop, int AWidth, int AHeight) const {
    return RECT{ALeft, ATop, ALeft + AWidth, ATop + AHeight};
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FHandle != nullptr) {
        const RECT r = WindowRectOf(ALeft, ATop, AWidth, AHeight);
        // TRUE makes the window repaint at its new place.
        MoveWindow(FHandle, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

void TWinControl::SetEnabled(bool Value) {
    TControl::SetEnabled(Value);
    if (FHandle != nullptr) EnableWindow(FHandle, Value ? TRUE : FALSE);
}

bool TWinControl::CanFocus() const {
    // Walks up through every parent, so a visible control in a hidden panel cannot take the focus.
    for (const TControl* c = this; c != nullptr; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

bool TWinControl::Focused() const { return FHandle != nullptr && GetFocus() == FHandle; }

void TWinControl::SetFocus() {
    // The check comes first, so no window is created for a control that cannot be focused;
    // Handle() below creates it if needed.
    if (!CanFocus()) throw EInvalidOperation("Impossible de donner le focus à une fenêtre désactivée ou invisible");
    ::SetFocus(Handle());
}

std::vector<TWinControl*> TWinControl::TabOrderList() const {
    std::vector<TWinControl*> children;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) children.push_back(w);
    // Controls without a tab order of their own come after the others, in
    // the order they were put on the parent.
    const auto key = [](const TWinControl* w) { return w->TabOrder() < 0 ? INT_MAX : w->TabOrder(); };
    // Example: TabOrders 2, -1, 0, -1 sort to 0, 2, then both -1 controls; stable_sort keeps
    // insertion order among equal keys.
    std::stable_sort(children.begin(), children.end(),
                     [&](const TWinControl* l, const TWinControl* r) { return key(l) < key(r); });
    std::vector<TWinControl*> list;
    // Each child is followed by its own descendants, depth first, so a panel's controls come
    // before the panel's next sibling.
    for (TWinControl* w : children) {
        list.push_back(w);
        const std::vector<TWinControl*> inner = w->TabOrderList();
        list.insert(list.end(), inner.begin(), inner.end());
    }
    return list;
}

TWinControl* TWinControl::FindNextControl(TWinControl* Current, bool GoForward, bool CheckTabStop) const {
    const std::vector<TWinControl*> list = TabOrderList();
    const int n = static_cast<int>(list.size());
    if (n == 0) return nullptr;
    const auto it = std::find(list.begin(), list.end(), Current);
    // A Current not in the list starts just outside it, at -1 going forward or n going back, so
    // the first or last entry is tried first.
    const int start = it != list.end() ? static_cast<int>(it - list.begin()) : (GoForward ? -1 : n);
    for (int i = 1; i <= n; ++i) {
        // The double modulo keeps backward indices in 0..n-1: with n = 4 and start 0, i = 1 gives
        // ((-1 % 4) + 4) % 4 = 3. Each entry is tried once, Current itself last.
        const int index = GoForward ? (start + i) % n : ((start - i) % n + n) % n;
        TWinControl* candidate = list[static_cast<std::size_t>(index)];
        // With CheckTabStop off, controls whose TabStop is false can be chosen too.
        if ((!CheckTabStop || candidate->TabStop()) && candidate->CanFocus()) return candidate;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop) {
    // Nothing happens when no control qualifies.
    if (TWinControl* next = FindNextControl(Current, GoForward, CheckTabStop)) next->SetFocus();
}

TControl* TWinControl::ControlAtPos(int X, int Y) const {
    // Searched from the end, so the last-added control, painted on top, wins where controls
    // overlap.
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        // Windowed controls get their own mouse messages, so only graphic ones are hit-tested.
        if (dynamic_cast<TWinControl*>(c) != nullptr || !c->Visible() || !c->Enabled()) continue;
        if (Inside(c, X - c->Left(), Y - c->Top())) return c;
    }
    return nullptr;
}

TWinControl* TWinControl::TopLevel() {
    TWinControl* top = this;
    while (top->Parent() != nullptr) top = top->Parent();
    return top;
}

bool TWinControl::RouteMouse(UINT Msg, WPARAM WParam, LPARAM LParam) {
    const int x = GET_X_LPARAM(LParam);
    const int y = GET_Y_LPARAM(LParam);
    const TShiftState shift = MouseShiftState(WParam);
    // While a press is pending, FMouseControl takes every message even with the pointer outside
    // it; otherwise the control under the pointer or, failing that, this control.
    TControl* target = FMouseControl != nullptr ? FMouseControl : ControlAtPos(x, y);
    if (target == nullptr) target = this;
    // Coordinates become the target's own: a graphic control at (20, 10) sees a press at (25, 14)
    // as (5, 4).
    const int tx = target == this ? x : x - target->Left();
    const int ty = target == this ? y : y - target->Top();
    switch (Msg) {
        case WM_LBUTTONDOWN:
            // The press is followed to its release, wherever the pointer goes.
            if (target != this) FMouseControl = target;
            target->FClicked = true;
            // Capture keeps moves and the release coming to this window after the pointer leaves
            // it.
            SetCapture(FHandle);
            target->MouseDown(mbLeft, shift, tx, ty);
            return true;
        case WM_MOUSEMOVE: target->MouseMove(shift, tx, ty); return true;
        case WM_LBUTTONUP: {
            // A click needs the press to have begun on the target and the release to land inside
            // it, so dragging off before letting go cancels it.
            const bool clicked = target->FClicked && Inside(target, tx, ty);
            target->FClicked = false;
            FMouseControl = nullptr;
            // Let go first: a click may open a window of its own.
            if (GetCapture() == FHandle) ReleaseCapture();
            target->MouseUp(mbLeft, shift, tx, ty);
            if (clicked) target->Click();
            return true;
        }
        default: return false;
    }
}

LRESULT TWinControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: RouteMouse(Msg, WParam, LParam); return 0;
        case WM_CAPTURECHANGED:
            // A press that lost the mouse is no click any more.
            if (FMouseControl != nullptr) FMouseControl->FClicked = false;
            FMouseControl = nullptr;
            // This control's own flag is cleared too, since it is the target when the press landed
            // on no graphic control.
            FClicked = false;
            return 0;
        case WM_KEYDOWN:
            // Tab with Ctrl held gets the default handling; with Shift held the direction is
            // backward. The top-level control passes null, so the search starts from the first or
            // last control.
            if (WParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
                TWinControl* top = TopLevel();
                top->SelectNext(top == this ? nullptr : this, GetKeyState(VK_SHIFT) >= 0, true);
                return 0;
            }
            // Enter and Escape that the control does not take are the
            // window's: its default and cancel buttons.
            if ((WParam == VK_RETURN || WParam == VK_ESCAPE) && TopLevel() != this)
                return SendMessageA(TopLevel()->Handle(), Msg, WParam, LParam);
            break;
        case WM_SETFOCUS: {
            TWinControl* top = TopLevel();
            // The top-level control is told which control inside it took the focus, and repainting
            // lets the control show the change.
            if (top != this) top->ChildFocused(this);
            Invalidate();
            return 0;
        }
        case WM_KILLFOCUS: Invalidate(); return 0;
        default: break;
    }
    return DefWindowProcA(FHandle, Msg, WParam, LParam);
}

void TWinControl::PaintTree(TCanvas& Canvas, const TRect& Area) {
    // The origin at entry is this control's top-left corner; Area and the child bounds built from
    // this origin are in the canvas's coordinates.
    const POINT origin = Canvas.Origin();
    const auto paint_child = [&](TControl* c) {
        const TRect bounds{origin.x + c->Left(), origin.y + c->Top(), origin.x + c->Left() + c->Width(),
                           origin.y + c->Top() + c->Height()};
        const TRect clip = win::IntersectRects(bounds, Area);
        // Children wholly outside Area are skipped, and a windowed child's PaintTree gets the
        // clipped rectangle as its own Area.
        if (win::IsEmptyRect(clip)) return;
        Canvas.SetOrigin(POINT{bounds.left, bounds.top});
        Canvas.SetClip(clip);
        if (auto* windowed = dynamic_cast<TWinControl*>(c))
            windowed->PaintTree(Canvas, clip);
        else
            c->Paint(Canvas);
    };
    // This control paints first, so its children appear over it.
    Canvas.SetClip(Area);
    Paint(Canvas);
    for (TControl* c : FControls)
        if (c->Visible() && dynamic_cast<TWinControl*>(c) == nullptr) paint_child(c);
    for (TControl* c : FControls)
        if (c->Visible() && dynamic_cast<TWinControl*>(c) != nullptr) paint_child(c);
    // Origin and clip are put back, so the caller sees the canvas as on entry, with the clip at
    // Area.
    Canvas.SetOrigin(origin);
    Canvas.SetClip(Area);
}

void TWinControl::ScaleBy(int M, int D) {
    TControl::ScaleBy(M, D);
    // Each child scales its own Left and Top within this control's client area, so nested layouts
    // scale as one.
    for (TControl* c : FControls) c->ScaleBy(M, D);
}

LRESULT TWinControl::StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // The user data is zero before CreateWnd stores it and after DestroyHandle clears it, and
    // those messages get the default handling.
    auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrA(Wnd, GWLP_USERDATA));
    if (control == nullptr) return DefWindowProcA(Wnd, Msg, WParam, LParam);
    try {
        return control->WndProc(Msg, WParam, LParam);
    } catch (const std::exception& E) {
        HandleDispatchException(E);
        return 0;
    }
}
