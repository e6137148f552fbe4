/*
 * Builds the about window: a tool window centred on the screen, holding a sunken panel with the
 * program icon, four text labels and an OK button below it. Every component is created with the
 * form as owner; only the button sits directly on the form, and the others sit on the panel. The
 * window is created once at start-up and shown by the main window's "À propos" button. OK only
 * hides it, so the same object serves every later showing.
 */
#include "app/ABOUT5.h"

#include "app/program_icon.h"

// Set when the application creates the form at start-up, and reset to null when the program ends.
TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("A propos");
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
    SetBorderIcons({biSystemMenu});
    SetBounds(0, 0, 337, 192);
    SetColor(clBtnFace);
    SetPosition(poScreenCenter);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(11);
    Font()->SetColor(clWindowText);

    Panel1 = Create<TPanel>(this, "Panel1");
    Panel1->SetParent(this);
    Panel1->SetBounds(8, 8, 321, 153);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetBevelInner(bvRaised);
    Panel1->SetTabOrder(0);
    Panel1->SetTabStop(false);

    ProgramIcon = Create<TImage>(this, "ProgramIcon");
    ProgramIcon->SetParent(Panel1);
    ProgramIcon->SetBounds(24, 16, 41, 41);
    // The picture takes the 32-pixel rendering as a unique_ptr, so it owns the bitmap from here
    // on.
    ProgramIcon->Picture()->SetBitmap(std::make_unique<TBitmap>(ProgramIconPicture(32)));

    ProductName = Create<TLabel>(this, "ProductName");
    ProductName->SetParent(Panel1);
    // These three labels are given width 0 and keep their AutoSize setting. Only Comments turns it
    // off, to get a fixed box.
    ProductName->SetBounds(104, 16, 0, 13);
    ProductName->SetCaption("Nom du produit : Fulgrenix");

    Version = Create<TLabel>(this, "Version");
    Version->SetParent(Panel1);
    Version->SetBounds(72, 40, 0, 13);
    Version->SetCaption("Version : 1.0 (fait le 23/09/2006 de 22H30 à 4H14)");

    CreditLabel = Create<TLabel>(this, "CreditLabel");
    CreditLabel->SetParent(Panel1);
    CreditLabel->SetBounds(32, 64, 0, 13);
    CreditLabel->SetCaption("Programme écrit par mervanil");

    Comments = Create<TLabel>(this, "Comments");
    Comments->SetParent(Panel1);
    // With AutoSize off and WordWrap on, the long caption wraps inside the fixed 305x57 box
    // instead of widening the label.
    Comments->SetAutoSize(false);
    Comments->SetBounds(8, 88, 305, 57);
    Comments->SetWordWrap(true);
    Comments->SetCaption(
        "Commentaires : permet de détecter la lumière a la caméra, si il ya plus de lumière que la valeur choisis, le "
        "programme enregistre les photos sur le burreau. Grâce à ce système, le logiciel peut détecter et prendre des "
        "orages.");

    OKButton = Create<TButton>(this, "OKButton");
    OKButton->SetParent(this);
    OKButton->SetBounds(135, 164, 75, 25);
    OKButton->SetCaption("OK");
    // Default makes Enter press OK.
    OKButton->SetDefault(true);
    OKButton->SetModalResult(mrOk);
    OKButton->SetTabOrder(1);
    OKButton->OnClick = [this](TObject* Sender) { OKButtonClick(Sender); };
}

// Hides rather than frees the form, so AboutBox stays valid for the next Show().
void TAboutBox::OKButtonClick(TObject*) { Hide(); }
