#include "app/startup.h"

#include "app/ABOUT5.h"
#include "app/Unit26.h"
#include "app/program_icon.h"
#include "platform/vcl/Forms.h"
#include "platform/win/winuser.h"

#include <memory>

namespace {
std::unique_ptr<TApplication> g_application;
}

void StartProgram(int ShowCommand) {
    g_application = std::make_unique<TApplication>(nullptr);
    Application->SetIcon(ProgramIcon());
    Application->SetTitle("fulgrenix par mervanil");
    Application->CreateForm(Form26, "Form26");
    Application->CreateForm(AboutBox, "AboutBox");
    // A start the launcher asks for as minimised leaves only the taskbar
    // entry; maximised fills the screen; anything else is a normal start.
    if (ShowCommand == SW_SHOWMINNOACTIVE || ShowCommand == SW_SHOWMINIMIZED || ShowCommand == SW_MINIMIZE) {
        Form26->SetVisible(true);
        ShowWindow(Form26->Handle(), SW_SHOWMINNOACTIVE);
    } else if (ShowCommand == SW_SHOWMAXIMIZED) {
        Form26->SetVisible(true);
        ShowWindow(Form26->Handle(), SW_SHOWMAXIMIZED);
    } else {
        Form26->Show();
    }
}

int RunProgram() {
    Application->Run();
    return 0;
}

void EndProgram() {
    // Forms go newest first: the about window, then the main window with
    // its components (and the capture window it owns).
    g_application.reset();
    Form26 = nullptr;
    AboutBox = nullptr;
}
