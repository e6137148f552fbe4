#pragma once
// The about window: product name, version, credit and what the program
// does. Created hidden at start-up and shown by "À propos".

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TAboutBox : public TForm {
public:
    explicit TAboutBox(TComponent* AOwner);

    TPanel* Panel1;
    TImage* ProgramIcon;
    TLabel* ProductName;
    TLabel* Version;
    TLabel* CreditLabel;
    TLabel* Comments;
    TButton* OKButton;

    void OKButtonClick(TObject* Sender);
};

extern TAboutBox* AboutBox;
