#include "app/startup.h"

#include "app/Unit26.h"
#include "platform/vcl/Forms.h"
#include "platform/win/winuser.h"

#include <memory>

namespace {
std::unique_ptr<TApplication> g_application;
}

void StartProgram(int ShowCommand) {
    g_application = std::make_unique<TApplication>(nullptr);
    Application->SetTitle("fulgrenix par mervanil");
    Application->CreateForm(Form26, "Form26");
    Form26->Show();
    if (ShowCommand != SW_SHOWNORMAL && ShowCommand != SW_SHOW) ShowWindow(Form26->Handle(), ShowCommand);
}

int RunProgram() {
    Application->Run();
    return 0;
}

void EndProgram() {
    g_application.reset();
    Form26 = nullptr;
}
