/*
 * Labels, push buttons and check boxes. TButtonControl's message handler tracks a mouse press,
 * pointer position and Space press, and from these Pushed() decides the pushed-in look that
 * TButton and TCheckBox paint. Each state change calls Invalidate, so painting is always redone
 * from the current flags. Disabled text in every control is drawn by DisabledText.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"
#include "platform/win/draw.h"
#include "platform/win/input_calls.h"
#include "platform/win/winuser.h"

#include <algorithm>

namespace {

// Text that a disabled control shows: grey, with a white shadow below right.
void DisabledText(TCanvas& Canvas, int X, int Y, const std::string& Text) {
    // A clear brush keeps the second pass from erasing the first. The highlight goes first, so the
    // grey shadow pass ends up on top.
    Canvas.Brush.Style = bsClear;
    Canvas.Font.SetColor(ColorToRGB(0x80000014));  // highlight
    Canvas.TextOut(X + 1, Y + 1, Text);
    Canvas.Font.SetColor(ColorToRGB(0x80000010));  // shadow
    Canvas.TextOut(X, Y, Text);
}

}  // namespace

// ---- TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {}

// Only AdjustBounds is called here; any repaint comes from the size change it may make.
void TLabel::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment Value) {
    if (Value == FAlignment) return;
    FAlignment = Value;
    Invalidate();
}

void TLabel::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TLabel::TextChanged() {
    AdjustBounds();
    Invalidate();
}

void TLabel::AdjustBounds() {
    // With word wrap or an empty caption the size is left as it is. Otherwise the height is one
    // line of the font.
    if (!FAutoSize || FWordWrap || Caption().empty()) return;
    const win::Font& font = EffectiveFont().Handle();
    const int w = font.TextWidth(Caption()), h = font.Height();
    if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
}

void TLabel::ScaleBy(int M, int D) {
    TGraphicControl::ScaleBy(M, D);
    // A label sized to its text measures it again in the scaled font.
    AdjustBounds();
}

std::vector<std::string> TLabel::Lines() const {
    if (!FWordWrap) return {Caption()};
    // Greedy breaking at spaces; a word wider than the line stands alone.
    const win::Font& font = EffectiveFont().Handle();
    std::vector<std::string> lines;
    std::string line;
    // Two spaces in a row give an empty word, so "a  b" keeps both spaces inside its line. A
    // trailing space ends the loop without adding a word.
    std::size_t i = 0;
    const std::string& text = Caption();
    while (i < text.size()) {
        const std::size_t space = text.find(' ', i);
        const std::string word = text.substr(i, space == std::string::npos ? std::string::npos : space - i);
        const std::string candidate = line.empty() ? word : line + " " + word;
        // The first word of a line is taken even when it is too wide, so a line always holds at
        // least one word.
        if (!line.empty() && font.TextWidth(candidate) > Width()) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        if (space == std::string::npos) break;
        i = space + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void TLabel::Paint(TCanvas& Canvas) {
    Canvas.Brush.Color = Color();
    Canvas.Brush.Style = bsSolid;
    Canvas.FillRect(Rect(0, 0, Width(), Height()));
    Canvas.Font.Assign(EffectiveFont());
    const int line_height = Canvas.TextHeight("");
    int y = 0;
    for (const std::string& line : Lines()) {
        const int w = Canvas.TextWidth(line);
        // For example, a label 100 wide with text 40 wide puts the text at 30 when centred and at
        // 60 when right-aligned. Text wider than the label gets a negative x.
        const int x = FAlignment == taLeftJustify ? 0 : FAlignment == taCenter ? (Width() - w) / 2 : Width() - w;
        if (Enabled()) {
            Canvas.Brush.Style = bsClear;
            // TextRect clips each line to the label's own area.
            Canvas.TextRect(Rect(0, 0, Width(), Height()), x, y, line);
        } else {
            DisabledText(Canvas, x, y, line);
        }
        y += line_height;
    }
}

LRESULT TButtonControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
        case BM_CLICK:
            // Handled here alone; the base handler never sees BM_CLICK.
            if (Enabled()) Click();
            return 0;
        case WM_LBUTTONDOWN:
            // The press takes the focus first, then shows the button pushed in. The message still
            // goes on to the base handler.
            if (CanFocus() && !Focused()) SetFocus();
            FMouseDown = true;
            FPointerInside = true;
            Invalidate();
            break;
        case WM_MOUSEMOVE:
            if (FMouseDown) {
                const int x = GET_X_LPARAM(LParam), y = GET_Y_LPARAM(LParam);
                const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
                // A repaint is asked for only when the pointer crosses the edge.
                if (inside != FPointerInside) {
                    FPointerInside = inside;
                    Invalidate();
                }
            }
            break;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            // This only ends the pushed-in look; a release without an earlier press changes
            // nothing.
            if (FMouseDown) {
                FMouseDown = false;
                Invalidate();
            }
            break;
        case WM_KEYDOWN:
            if (WParam == VK_SPACE) {
                FSpacePressed = true;
                Invalidate();
                // Space is consumed, so the base handler does not see it.
                return 0;
            }
            break;
        case WM_KEYUP:
            // A click needs a Space press seen by this control, so a release with no matching
            // press does nothing.
            if (WParam == VK_SPACE && FSpacePressed) {
                FSpacePressed = false;
                Invalidate();
                Click();
                return 0;
            }
            break;
        case WM_KILLFOCUS:
            // Losing the focus cancels both presses without a repaint.
            FSpacePressed = false;
            FMouseDown = false;
            break;
        default: break;
    }
    return TWinControl::WndProc(Msg, WParam, LParam);
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) { SetTabStop(true); }

LRESULT TButton::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // Enter presses the button that has the focus.
    if (Msg == WM_KEYDOWN && WParam == VK_RETURN) {
        // Enter is consumed before the Space and mouse handling of TButtonControl.
        Click();
        return 0;
    }
    return TButtonControl::WndProc(Msg, WParam, LParam);
}

void TButton::Click() {
    // A button with a modal result ends the modal showing of its form.
    if (FModalResult != 0) {
        TControl* c = this;
        while (c->Parent() != nullptr) c = c->Parent();
        // The modal result is set before the base Click runs, so the form's result is already in
        // place when click handlers run.
        if (auto* form = dynamic_cast<TForm*>(c)) form->SetModalResult(FModalResult);
    }
    TButtonControl::Click();
}

void TButton::Paint(TCanvas& Canvas) {
    const int w = Width(), h = Height();
    Canvas.Brush.Color = clBtnFace;
    Canvas.Brush.Style = bsSolid;
    Canvas.FillRect(Rect(0, 0, w, h));
    // The default frame: on the button that Enter would press.
    const TForm* form = nullptr;
    // Each step overwrites form, so after the loop it holds the topmost ancestor's cast, which is
    // null when that ancestor is not a form.
    for (const TControl* c = this; c != nullptr; c = c->Parent()) form = dynamic_cast<const TForm*>(c);
    const TWinControl* focused = form != nullptr ? form->ActiveControl() : nullptr;
    const bool focus_is_button = dynamic_cast<const TButton*>(focused) != nullptr;
    // A default button is framed only while the focus is not on some other button.
    const bool framed = Focused() || (FDefault && !focus_is_button);
    TRect box = Rect(0, 0, w, h);
    if (framed) {
        Canvas.Brush.Color = clBlack;
        Canvas.FrameRect(box);
        // The black frame takes the outer pixel, and the edge or shadow is drawn one pixel inside
        // it.
        box = Rect(1, 1, w - 1, h - 1);
    }
    if (Pushed())
        Canvas.Frame3D(box, TColor(0x80000010), TColor(0x80000010));  // one line of shadow
    else
        Canvas.DrawEdge(box, win::Edge::Button);
    Canvas.Font.Assign(EffectiveFont());
    const int tw = Canvas.TextWidth(Caption()), th = Canvas.TextHeight(Caption());
    int x = (w - tw) / 2, y = (h - th) / 2;
    if (Pushed()) {
        // The caption moves one pixel down and right while pushed.
        ++x;
        ++y;
    }
    if (Enabled()) {
        Canvas.Brush.Style = bsClear;
        Canvas.TextOut(x, y, Caption());
    } else {
        DisabledText(Canvas, x, y, Caption());
    }
    if (Focused()) Canvas.DrawFocusRect(Rect(4, 4, w - 4, h - 4));
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) { SetTabStop(true); }

void TCheckBox::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    Invalidate();
}

void TCheckBox::Click() {
    // The box toggles before the base Click, so click handlers see the new state.
    SetChecked(!FChecked);
    TWinControl::Click();
}

void TCheckBox::Paint(TCanvas& Canvas) {
    const int w = Width(), h = Height();
    Canvas.Brush.Color = Color();
    Canvas.Brush.Style = bsSolid;
    Canvas.FillRect(Rect(0, 0, w, h));
    // The box: 13 pixels square at 96 dots per inch, sunken, white inside
    // (face while pushed); it and its mark grow with the layout.
    const int box = Scaled(13), top = (h - box) / 2;
    Canvas.Brush.Color = Pushed() || !Enabled() ? clBtnFace : clWhite;
    Canvas.FillRect(Rect(2, top + 2, box - 2, top + box - 2));
    Canvas.DrawEdge(Rect(0, top, box, top + box), win::Edge::Sunken);
    if (Checked()) {
        static const char* const mark[] = {"      #", "     ##", "#   ###", "## ### ", "#####  ", " ###   ", "  #    "};
        const TColor ink = Enabled() ? clBlack : TColor(0x80000010);
        // Each of the mark's pixels as the block it covers at the scale.
        const int size = Scaled(7), left = Scaled(3), above = top + Scaled(3);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (mark[std::min(6, y * 7 / size)][std::min(6, x * 7 / size)] == '#')
                    Canvas.Plot(left + x, above + y, ink);
    }
    Canvas.Font.Assign(EffectiveFont());
    const int th = Canvas.TextHeight(Caption()), tw = Canvas.TextWidth(Caption());
    const int x = Scaled(17), y = (h - th) / 2;
    if (Enabled()) {
        Canvas.Brush.Style = bsClear;
        Canvas.TextRect(Rect(0, 0, w, h), x, y, Caption());
    } else {
        DisabledText(Canvas, x, y, Caption());
    }
    // The focus frame wraps the caption by one pixel and is clipped to the control's right and
    // bottom edges.
    if (Focused()) Canvas.DrawFocusRect(Rect(x - 1, y - 1, std::min(w, x + tw + 1), std::min(h, y + th + 1)));
}
