#pragma once
// The error box: an exception's message under the application's title,
// with the stop icon and one OK button that Enter and Escape press.

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

class TErrorBox : public TForm {
public:
    TErrorBox(TComponent* AOwner, HWND OwnerWindow, const std::string& Title, const std::string& Text);

    const std::string& Text() const { return FMessage->Caption(); }
    TImage* StopIcon() const { return FIcon; }
    TLabel* Message() const { return FMessage; }
    TButton* OKButton() const { return FOK; }

protected:
    HWND WindowParentHandle() override { return FOwnerWindow; }

private:
    HWND FOwnerWindow;
    TImage* FIcon;
    TLabel* FMessage;
    TButton* FOK;
};

// The classic stop sign: a red disc with a white cross, 32 x 32.
TBitmap StopIconPicture();
