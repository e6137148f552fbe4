/*
 * Builds the error dialog's layout from the message itself. The text is measured with the form's
 * font and wrapped at no more than 400 pixels. The positions of the icon, label and OK button, and
 * the size of the form, all follow from that measurement. StopIconPicture draws the icon pixel by
 * pixel into a 32 x 32 bitmap.
 */
#include "platform/vcl/ErrorBox.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 400;
constexpr int kButtonWidth = 75, kButtonHeight = 23;
}  // namespace

TBitmap StopIconPicture() {
    TBitmap icon(kIconSize, kIconSize, pf24bit);
    TCanvas& c = *icon.Canvas();
    c.Brush.Color = clBtnFace;
    c.FillRect(Rect(0, 0, kIconSize, kIconSize));
    // The centre falls between pixels, at 15.5, so the disc is symmetric; pixels up to 15 away are
    // filled, and those beyond 14 get the rim colour.
    const double centre = (kIconSize - 1) / 2.0;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const double d = std::hypot(x - centre, y - centre);
            if (d <= 15.0) c.SetPixels(x, y, d > 14.0 ? TColor(0x000080) : clRed);
        }
    // The cross: two thick diagonals, five pixels wide.
    for (int i = 9; i <= 22; ++i)
        for (int t = -2; t <= 2; ++t) {
            // Each row of a diagonal is five pixels wide around x = i; the second diagonal mirrors
            // it, running from (22, 9) to (9, 22).
            c.SetPixels(i + t, i, clWhite);
            c.SetPixels(kIconSize - 1 - i + t, i, clWhite);
        }
    return icon;
}

TErrorBox::TErrorBox(TComponent* AOwner, HWND OwnerWindow, const std::string& Title, const std::string& Text)
    : TForm(AOwner), FOwnerWindow(OwnerWindow) {
    SetCaption(Title);
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetBorderIcons({biSystemMenu});
    SetPosition(poScreenCenter);
    Font()->SetName("Tahoma");
    Font()->SetHeight(11);

    FIcon = Create<TImage>(this, "Icon");
    FIcon->SetParent(this);
    FIcon->SetBounds(kMargin, kMargin, kIconSize, kIconSize);
    FIcon->Picture()->SetBitmap(std::make_unique<TBitmap>(StopIconPicture()));

    FMessage = Create<TLabel>(this, "Message");
    FMessage->SetParent(this);
    FMessage->SetAutoSize(false);
    const win::Font& font = EffectiveFont().Handle();
    // The width is the single-line text width capped at 400, and at least 1 so that an empty
    // message still gets a label.
    const int text_width = std::min(font.TextWidth(Text), kMaxTextWidth);
    FMessage->SetBounds(kMargin + kIconSize + kMargin, kMargin, std::max(text_width, 1), font.Height());
    FMessage->SetWordWrap(true);
    FMessage->SetCaption(Text);
    // Lines are read after the caption is set at the fixed width, so the wrapping decides the
    // label's height.
    const int lines = std::max<int>(1, static_cast<int>(FMessage->Lines().size()));
    const int text_height = lines * font.Height();
    // One line sits level with the icon's middle.
    const int text_top = lines == 1 ? kMargin + (kIconSize - text_height) / 2 : kMargin;
    FMessage->SetBounds(FMessage->Left(), text_top, FMessage->Width(), text_height);

    const int content_width = FMessage->Left() + FMessage->Width() + kMargin;
    // The form is at least wide enough for the button with a margin on each side, 99 pixels.
    const int width = std::max(content_width, kButtonWidth + 2 * kMargin);
    // The button sits one margin below whichever is lower, the icon or the text.
    const int button_top = std::max(kMargin + kIconSize, text_top + text_height) + kMargin;

    FOK = Create<TButton>(this, "OKButton");
    FOK->SetParent(this);
    // Example: with a form 268 wide the button is centred at x = (268 - 75) / 2 = 96.
    FOK->SetBounds((width - kButtonWidth) / 2, button_top, kButtonWidth, kButtonHeight);
    FOK->SetCaption("OK");
    FOK->SetDefault(true);
    FOK->SetCancel(true);
    FOK->SetModalResult(mrOk);
    FOK->SetTabOrder(0);

    // The form's own bounds come last, once the button's position fixes the height.
    SetBounds(0, 0, width, button_top + kButtonHeight + kMargin);
}
