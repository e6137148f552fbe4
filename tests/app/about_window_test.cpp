// The about window: shown by "À propos", one of it, hidden again by OK,
// Enter, its close box or Alt+F4, and found where it was left.

#include "support/program_fixture.h"

#include "app/ABOUT5.h"
#include "platform/win/winuser.h"
#include "platform/win/input_calls.h"

#include <gtest/gtest.h>

namespace {

using testing_support::ProgramSession;

TEST(AboutWindow, IsOneWindowCentredAtFirstAndInFrontWhenAskedAgain) {
    ProgramSession session;
    win::Operator& person = session.Operator();
    person.Click("Button2");
    ASSERT_TRUE(IsWindowVisible(AboutBox->Handle()));
    EXPECT_EQ(GetActiveWindow(), AboutBox->Handle());
    EXPECT_EQ(AboutBox->Caption(), "A propos");
    EXPECT_EQ(AboutBox->ClientWidth(), 337);
    EXPECT_EQ(AboutBox->ClientHeight(), 192);
    RECT outer;
    GetWindowRect(AboutBox->Handle(), &outer);
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);

    // The main window comes in front when clicked; "À propos" again brings
    // the same window back in front.
    person.Click("Form26.Label1");
    EXPECT_EQ(GetActiveWindow(), session.Form().Handle());
    person.Click("Button2");
    EXPECT_EQ(GetActiveWindow(), AboutBox->Handle());
    EXPECT_EQ(GetTopWindow(nullptr), AboutBox->Handle());
    int about_windows = 0;
    for (int i = 0; i < Application->ComponentCount(); ++i)
        about_windows += dynamic_cast<TAboutBox*>(Application->Components(i)) != nullptr;
    EXPECT_EQ(about_windows, 1);
}

TEST(AboutWindow, ComesBackWhereItWasDraggedAfterItsCloseBox) {
    ProgramSession session;
    win::Operator& person = session.Operator();
    person.Click("Button2");
    // The user drags it by its title bar: the window manager moves it.
    RECT before;
    GetWindowRect(AboutBox->Handle(), &before);
    RECT client;
    GetClientRect(AboutBox->Handle(), &client);
    POINT origin;
    ClientToScreen(AboutBox->Handle(), &origin);
    MoveWindow(AboutBox->Handle(), origin.x - 200, origin.y + 50, client.right, client.bottom, TRUE);
    session.RunFor(0);
    PostMessageA(AboutBox->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    session.RunFor(0);
    EXPECT_FALSE(IsWindowVisible(AboutBox->Handle()));
    EXPECT_EQ(GetActiveWindow(), session.Form().Handle()) << "activation goes back to the main window";
    person.Click("Button2");
    RECT after;
    GetWindowRect(AboutBox->Handle(), &after);
    EXPECT_EQ(after.left, before.left - 200);
    EXPECT_EQ(after.top, before.top + 50);
    EXPECT_EQ(AboutBox->Left(), after.left);
}

TEST(AboutWindow, EnterHidesItAndEscapeDoesNot) {
    ProgramSession session;
    win::Operator& person = session.Operator();
    person.Click("Button2");
    person.PressKey(VK_ESCAPE);
    EXPECT_TRUE(IsWindowVisible(AboutBox->Handle()));
    person.PressKey(VK_RETURN);
    EXPECT_FALSE(IsWindowVisible(AboutBox->Handle()));
    // OK and Alt+F4 hide it too.
    person.Click("Button2");
    person.Click("OKButton");
    EXPECT_FALSE(IsWindowVisible(AboutBox->Handle()));
    person.Click("Button2");
    person.PressKey(VK_F4, {VK_MENU});
    EXPECT_FALSE(IsWindowVisible(AboutBox->Handle()));
    EXPECT_FALSE(session.Machine().QuitReceived()) << "only the main window's closing ends the program";
}

TEST(AboutWindow, DetectionGoesOnSavingPhotosWhileItIsOpen) {
    ProgramSession session;
    TForm26& form = session.Form();
    win::Operator& person = session.Operator();
    session.PutOnClipboard(testing_support::SolidFrame(320, 240, clWhite));
    person.Click("TrackBar1");
    person.PressKey(VK_END);
    person.Click("Button1");
    person.Click("Button2");
    const int photos = form.PhotoCount;
    person.Wait(1000);
    EXPECT_GT(form.PhotoCount, photos + 10);
    EXPECT_EQ(form.Label2->Caption(), std::to_string(form.PhotoCount));
    // The main window's controls still work.
    person.Click("Button1");
    EXPECT_EQ(form.Button1->Caption(), "Démarrer");
    EXPECT_TRUE(IsWindowVisible(AboutBox->Handle()));
}

TEST(AboutWindow, ShowsTheProgramsTextsAndIcon) {
    ProgramSession session;
    session.Operator().Click("Button2");
    EXPECT_EQ(AboutBox->ProductName->Caption(), "Nom du produit : Fulgrenix");
    EXPECT_EQ(AboutBox->Version->Caption(), "Version : 1.0 (fait le 23/09/2006 de 22H30 à 4H14)");
    // Labels sized to their text; the comments wrapped within their box.
    EXPECT_EQ(AboutBox->ProductName->Width(),
              AboutBox->ProductName->EffectiveFont().Handle().TextWidth("Nom du produit : Fulgrenix"));
    EXPECT_GT(AboutBox->Comments->Lines().size(), 2u);
    for (const std::string& line : AboutBox->Comments->Lines())
        EXPECT_LE(AboutBox->Comments->EffectiveFont().Handle().TextWidth(line), 305) << line;
    // The icon's 32-pixel image from the box's corner, not scaled to 41.
    const TBitmap* icon = AboutBox->ProgramIcon->Picture()->Graphic();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Width(), 32);
    EXPECT_EQ(session.Pixel(AboutBox->ProgramIcon, 36, 36), GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(session.Pixel(AboutBox->ProgramIcon, 16, 16), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
