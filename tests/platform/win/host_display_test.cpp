// The program's windows on a real display, and the display's input back
// into the session, through a display that keeps what it was told.

#include "support/program_fixture.h"

#include "app/ABOUT5.h"
#include "platform/host/display.h"
#include "platform/vcl/ErrorBox.h"
#include "platform/win/host_display.h"
#include "platform/win/input_calls.h"
#include "platform/win/message_queue.h"
#include "platform/win/painting.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>

namespace {

using testing_support::ProgramSession;

// A host display that records what it is told: each window's spec, geometry, title, state and
// presented pixels go into `windows`, and `wait_event` hands back the events a test queued.
// Counters and `raised` let a test tell which calls the link made on its own.
class RecordingDisplay : public host::Display {
public:
    struct Window {
        host::WindowSpec spec;
        // Geometry starts from the spec and then changes only through `move_window` and
        // `resize_window`, that is, through calls the link makes.
        int x = 0, y = 0, width = 0, height = 0;
        std::string title;
        bool shown = true;
        bool minimized = false;
        std::vector<std::uint8_t> picture;  // width * height * 4
        // Sum of the areas of the changed rectangles over all `present` calls; tests set it to 0
        // to measure what a single sync uploads.
        long long uploaded_pixels = 0;
    };

    // A fixed display size, so that window placement in these tests does not depend on the machine
    // running them.
    host::DisplayMetrics metrics() const override { return {1024, 768, 96}; }
    host::WindowId create_window(const host::WindowSpec& spec) override {
        // Ids start at 1 and are never reused, which keeps 0 free to mean "no window" in `Titled`
        // and `raised`.
        const host::WindowId id = next_id_++;
        Window& w = windows[id];
        w.spec = spec;
        w.x = spec.x;
        w.y = spec.y;
        w.width = spec.width;
        w.height = spec.height;
        w.title = spec.title;
        w.minimized = spec.minimized;
        // For the main form's 436 x 262 client area this is 456,928 zero bytes.
        w.picture.assign(static_cast<std::size_t>(spec.width * spec.height * 4), 0);
        return id;
    }
    void destroy_window(host::WindowId id) override { windows.erase(id); }
    // `at` throws for an id that was never created or was already destroyed, so any call on a dead
    // window fails the test.
    void set_title(host::WindowId id, const std::string& title) override { windows.at(id).title = title; }
    void move_window(host::WindowId id, int x, int y) override {
        windows.at(id).x = x;
        windows.at(id).y = y;
        // Counts only moves the link asks for; a test uses it to check that a move made by the
        // host is not echoed back.
        ++moves;
    }
    void resize_window(host::WindowId id, int width, int height) override {
        Window& w = windows.at(id);
        w.width = width;
        w.height = height;
        // A resize throws the old picture away, so only pixels presented after it show up.
        w.picture.assign(static_cast<std::size_t>(width * height * 4), 0);
    }
    void show_window(host::WindowId id) override { windows.at(id).shown = true; }
    void hide_window(host::WindowId id) override { windows.at(id).shown = false; }
    void minimize_window(host::WindowId id) override {
        windows.at(id).minimized = true;
        // Like `moves`, this counts only state changes the link requests.
        ++state_changes;
    }
    void restore_window(host::WindowId id) override {
        windows.at(id).minimized = false;
        ++state_changes;
    }
    // Only the last raised window is kept; tests reset it to 0 to see whether a fresh raise
    // happened.
    void raise_window(host::WindowId id) override { raised = id; }
    void present(host::WindowId id, const std::uint8_t* bgrx, int width, int height, std::size_t stride,
                 const std::vector<host::PixelRect>& changed) override {
        Window& w = windows.at(id);
        // A frame whose size differs from the recorded window fails the test and is not copied, so
        // the link must resize a window before it presents at the new size.
        ASSERT_EQ(width, w.width);
        ASSERT_EQ(height, w.height);
        for (const host::PixelRect& r : changed) {
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            // Every changed rectangle must lie wholly inside the frame.
            ASSERT_LE(r.x + r.width, width);
            ASSERT_LE(r.y + r.height, height);
            // Copies row by row: the source advances by `stride`, which may exceed width * 4,
            // while `picture` is packed at width * 4 bytes per row. For a rectangle at x = 10 on
            // row 3 of a 436-wide window, copying starts at byte (3 * 436 + 10) * 4 = 5272.
            for (int y = r.y; y < r.y + r.height; ++y)
                std::memcpy(&w.picture[static_cast<std::size_t>((y * width + r.x) * 4)], bgrx + y * stride + r.x * 4,
                            static_cast<std::size_t>(r.width * 4));
            w.uploaded_pixels += static_cast<long long>(r.width) * r.height;
        }
    }
    // The timeout is ignored and an empty queue returns false at once, so a pump stops rather than
    // blocks when the test has queued nothing more.
    bool wait_event(std::int64_t, host::DisplayEvent& out) override {
        if (events.empty()) return false;
        out = events.front();
        events.pop_front();
        return true;
    }

    // The one window with this title.
    host::WindowId Titled(const std::string& title) const {
        host::WindowId found = 0;
        for (const auto& [id, w] : windows)
            if (w.title == title) {
                // Two windows with the same title fail the test; the last one found is still
                // returned.
                EXPECT_EQ(found, 0u) << "two windows titled " << title;
                found = id;
            }
        return found;
    }

    // What x and y mean depends on the kind: client coordinates for mouse events, the outer corner
    // for `moved`, the new client size for `resized`.
    void Push(host::EventKind kind, host::WindowId window, int x = 0, int y = 0) {
        host::DisplayEvent e;
        e.kind = kind;
        e.window = window;
        e.x = x;
        e.y = y;
        events.push_back(e);
    }
    void PushKey(host::Key key, char character = 0) {
        // Each press becomes a key_down followed by a key_up carrying the same key and character;
        // no window is set on either.
        for (host::EventKind kind : {host::EventKind::key_down, host::EventKind::key_up}) {
            host::DisplayEvent e;
            e.kind = kind;
            e.pressed = key;
            e.character = character;
            events.push_back(e);
        }
    }
    // A click where a control lies, in its window's client coordinates.
    void PushClick(host::WindowId window, const TControl& control, POINT at) {
        // The control's point goes to screen coordinates and then back by the main form's client
        // origin. Since that origin is always Form26's, this places clicks correctly only for
        // controls on the main form.
        const POINT p = control.ClientToScreen(at);
        const POINT form = Form26->ClientToScreen(POINT{0, 0});
        // A move comes first, then the press and release at the same point, as a real mouse would
        // deliver them.
        Push(host::EventKind::mouse_move, window, p.x - form.x, p.y - form.y);
        Push(host::EventKind::button_down, window, p.x - form.x, p.y - form.y);
        Push(host::EventKind::button_up, window, p.x - form.x, p.y - form.y);
    }

    std::map<host::WindowId, Window> windows;
    std::deque<host::DisplayEvent> events;
    host::WindowId raised = 0;
    int moves = 0;
    int state_changes = 0;

private:
    host::WindowId next_id_ = 1;
};

// Copies the window's backing bitmap row by row, width * 4 bytes per row, so the result compares
// byte for byte with `picture`; it is empty when the window has no surface.
std::vector<std::uint8_t> SurfaceOf(HWND hwnd) {
    const win::Dib* surface = win::WindowSurface(hwnd);
    if (surface == nullptr) return {};
    std::vector<std::uint8_t> out;
    for (int y = 0; y < surface->height; ++y)
        out.insert(out.end(), surface->Row(y), surface->Row(y) + surface->width * 4);
    return out;
}

// Members are built in declaration order, so `session` and `display` exist before `ShowOn` uses
// them to make `link`. They are destroyed in reverse, so `link` goes first while the display is
// still alive.
class RealWindows : public ::testing::Test {
protected:
    // The host looks when the program is idle: its windows are painted.
    RealWindows() : link(session.Machine().ShowOn(display)) { session.Machine().RunUntilIdle(); }

    // What the thread does between host events: hand them over and run.
    void Deliver() {
        // `Pump` hands the queued host events to the program, `RunUntilIdle` lets the program
        // handle them, and `Sync` sends the resulting window changes and pixels back to the
        // display.
        link->Pump();
        session.Machine().RunUntilIdle();
        link->Sync();
    }
    host::WindowId Main() const { return link->RealWindowOf(Form26->Handle()); }

    ProgramSession session;
    RecordingDisplay display;
    std::unique_ptr<win::HostDisplay> link;
};

RECT OuterOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

TEST_F(RealWindows, ShowTheWindowsAtTheirOuterPlaceAndClientSizeWithTheirPicturesAndIcons) {
    // Pending changes reach the display only on `Sync`, so each check on `display` comes after
    // one.
    link->Sync();
    ASSERT_EQ(display.windows.size(), 1u) << "the application and capture windows are not shown";
    const RecordingDisplay::Window& main = display.windows.at(Main());
    EXPECT_EQ(main.title, "Fulgrenix");
    EXPECT_EQ(main.spec.kind, host::WindowKind::normal);
    EXPECT_EQ(main.spec.taskbar_text, "fulgrenix par mervanil");
    EXPECT_FALSE(main.spec.centred);
    EXPECT_EQ(main.x, 0);
    EXPECT_EQ(main.y, 0);
    std::vector<int> sizes;
    for (const host::IconImage& image : main.spec.icons) sizes.push_back(image.width);
    // Icon images are expected in exactly this order of width.
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 72, 96, 128}));
    // The host window takes the client size, not the outer size.
    EXPECT_EQ(main.width, 436);
    EXPECT_EQ(main.height, 262);
    EXPECT_EQ(main.picture, SurfaceOf(Form26->Handle()));
    EXPECT_EQ(display.raised, Main());

    session.Operator().Click("Button2");
    link->Sync();
    const host::WindowId about = display.Titled("A propos");
    ASSERT_NE(about, 0u);
    const RecordingDisplay::Window& box = display.windows.at(about);
    EXPECT_EQ(box.spec.kind, host::WindowKind::utility);
    EXPECT_TRUE(box.spec.centred) << "centred by the real frame, not ours";
    EXPECT_EQ(box.spec.taskbar_text, "") << "no taskbar entry";
    // The host gets the about box's outer corner, while `centred` leaves the actual placement to
    // the host's frame.
    EXPECT_EQ(box.x, OuterOf(AboutBox->Handle()).left);
    EXPECT_EQ(box.y, OuterOf(AboutBox->Handle()).top);
    EXPECT_EQ(box.width, 337);
    EXPECT_EQ(box.height, 192);
    EXPECT_EQ(box.picture, SurfaceOf(AboutBox->Handle()));
    EXPECT_EQ(display.raised, about);

    session.Operator().PressKey(VK_RETURN);  // hides the about window
    link->Sync();
    EXPECT_FALSE(display.windows.at(about).shown);
    // Hiding the about window hands the raise back to the main window.
    EXPECT_EQ(display.raised, Main());
    session.Operator().Click("Button2");
    link->Sync();
    EXPECT_TRUE(display.windows.at(about).shown);
    // Showing the window again presents its picture again.
    EXPECT_EQ(display.windows.at(about).picture, SurfaceOf(AboutBox->Handle()));
}

TEST_F(RealWindows, UploadOnlyWhatChanged) {
    link->Sync();
    RecordingDisplay::Window& main = display.windows.at(Main());
    // Resetting the counter and syncing with nothing changed shows that an idle sync uploads no
    // pixels.
    main.uploaded_pixels = 0;
    link->Sync();
    EXPECT_EQ(main.uploaded_pixels, 0) << "nothing changed";

    // Level 98 %: the slider and its label change, the rest stays.
    session.Operator().Click("TrackBar1");
    // Home moves the slider to one end and PageDown moves it one page from there; the label then
    // reads 98%.
    session.Operator().PressKey(VK_HOME);
    session.Operator().PressKey(VK_NEXT);
    ASSERT_EQ(Form26->Label3->Caption(), "98%");
    link->Sync();
    EXPECT_GT(main.uploaded_pixels, 0);
    // Fewer than a quarter of the window's 114,232 pixels, that is, under 28,558 pixels.
    EXPECT_LT(main.uploaded_pixels, 436 * 262 / 4);
    EXPECT_EQ(main.picture, SurfaceOf(Form26->Handle()));

    // Detection repaints the picture, gauge, counters and strip at every tick.
    session.Operator().Click("Button1");
    // Lets the detection timer tick several times before the picture is compared.
    session.RunFor(500);
    link->Sync();
    EXPECT_EQ(main.picture, SurfaceOf(Form26->Handle()));
}

TEST_F(RealWindows, TheRealMouseWorksTheControls) {
    link->Sync();
    display.PushClick(Main(), *Form26->Button1, POINT{27, 12});
    Deliver();
    // The caption and the enabled timer show that the host click reached Button1.
    EXPECT_EQ(Form26->Button1->Caption(), "Stop");
    EXPECT_TRUE(Form26->Timer1->Enabled());

    // A click on the slider's track below the thumb pages it down.
    display.PushClick(Main(), *Form26->TrackBar1, POINT{12, 90});
    Deliver();
    EXPECT_EQ(Form26->Label3->Caption(), "98%");
    EXPECT_EQ(display.windows.at(Main()).picture, SurfaceOf(Form26->Handle()));
}

TEST_F(RealWindows, TheRealKeyboardTypesIntoTheFocusedControl) {
    link->Sync();
    display.PushClick(Main(), *Form26->TrackBar1, POINT{12, 90});  // focus, and 98 %
    display.PushKey(host::Key::page_down);
    // PageDown and then Down from 98% leave the label at 95%; the next pair goes from Home back up
    // to 100%.
    display.PushKey(host::Key::down);
    Deliver();
    EXPECT_EQ(Form26->Label3->Caption(), "95%");
    display.PushKey(host::Key::home);
    display.PushKey(host::Key::up);
    Deliver();
    EXPECT_EQ(Form26->Label3->Caption(), "100%");

    // Alt+F4 closes the program.
    host::DisplayEvent alt;
    // Alt is held across the whole F4 press: alt down, F4 down and up, then alt up.
    alt.kind = host::EventKind::key_down;
    alt.pressed = host::Key::alt;
    display.events.push_back(alt);
    display.PushKey(host::Key::f4);
    alt.kind = host::EventKind::key_up;
    display.events.push_back(alt);
    Deliver();
    EXPECT_TRUE(session.Machine().QuitReceived());
}

TEST(VirtualKeys, HostKeysNameTheirVirtualKeys) {
    struct Case {
        host::Key key;
        char character;
        UINT vk;
    };
    // Letters map to their upper-case virtual key and digits to themselves, while punctuation and
    // `other` have no virtual key and map to 0.
    for (const Case& c :
         {Case{host::Key::tab, 0, VK_TAB}, Case{host::Key::enter, 0, VK_RETURN}, Case{host::Key::escape, 0, VK_ESCAPE},
          Case{host::Key::page_up, 0, VK_PRIOR}, Case{host::Key::page_down, 0, VK_NEXT},
          Case{host::Key::left, 0, VK_LEFT}, Case{host::Key::f4, 0, VK_F4}, Case{host::Key::alt, 0, VK_MENU},
          Case{host::Key::character, 'a', 'A'}, Case{host::Key::character, 'z', 'Z'},
          Case{host::Key::character, '7', '7'}, Case{host::Key::character, ',', 0}, Case{host::Key::other, 0, 0}}) {
        // Traces the character so that a failing case can be told apart; it is 0 for keys that are
        // not characters.
        SCOPED_TRACE(c.character);
        EXPECT_EQ(win::VirtualKeyOf(c.key, c.character), c.vk);
    }
}

TEST_F(RealWindows, TheWindowManagersMovesMinimisingAndClosingReachTheProgram) {
    link->Sync();
    // For a `moved` event, x and y are the new outer corner.
    display.Push(host::EventKind::moved, Main(), 200, 150);
    Deliver();
    EXPECT_EQ(OuterOf(Form26->Handle()).left, 200) << "the host tells the outer corner";
    EXPECT_EQ(OuterOf(Form26->Handle()).top, 150);
    EXPECT_EQ(display.moves, 0) << "a move the host made is not sent back";

    display.Push(host::EventKind::minimized, Main());
    Deliver();
    EXPECT_TRUE(IsIconic(Form26->Handle()));
    display.Push(host::EventKind::restored, Main());
    Deliver();
    EXPECT_FALSE(IsIconic(Form26->Handle()));
    EXPECT_EQ(display.state_changes, 0) << "a state the host set is not sent back";

    display.Push(host::EventKind::close, Main());
    Deliver();
    EXPECT_TRUE(session.Machine().QuitReceived());
}

TEST_F(RealWindows, AMaximisedWindowTakesTheSizeTheWindowManagerGivesIt) {
    // The form is maximised before the first sync after construction.
    ShowWindow(Form26->Handle(), SW_SHOWMAXIMIZED);
    session.Machine().RunUntilIdle();
    link->Sync();
    RecordingDisplay::Window& main = display.windows.at(Main());
    // The manager maximises it over its work area, a size of its own.
    main.width = 1000;
    main.height = 700;
    main.picture.assign(1000 * 700 * 4, 0);
    // A `resized` event carries the new client size in x and y.
    display.Push(host::EventKind::resized, Main(), 1000, 700);
    Deliver();
    RECT client{};
    GetClientRect(Form26->Handle(), &client);
    EXPECT_EQ(client.right, 1000);
    EXPECT_EQ(client.bottom, 700);
    // The whole new area is drawn: the form's face beyond the components.
    const std::size_t corner = (699 * 1000 + 999) * 4;
    // A COLORREF keeps red in its low byte and blue in bits 16 to 23, while the picture is BGRX,
    // so blue is byte 0 and red is byte 2.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(main.picture[corner], (face >> 16) & 0xFF);
    EXPECT_EQ(main.picture[corner + 1], (face >> 8) & 0xFF);
    EXPECT_EQ(main.picture[corner + 2], face & 0xFF);

    // Back to normal it keeps its own size again, whatever the host says.
    ShowWindow(Form26->Handle(), SW_RESTORE);
    session.Machine().RunUntilIdle();
    link->Sync();
    EXPECT_EQ(main.width, 436);
    // In the normal state a resize from the host is ignored and the client area stays 436 x 262.
    display.Push(host::EventKind::resized, Main(), 500, 300);
    Deliver();
    GetClientRect(Form26->Handle(), &client);
    EXPECT_EQ(client.right, 436);
    EXPECT_EQ(client.bottom, 262);
}

// The form is already maximised before `ShowOn`, so the state has to reach the host in the spec
// when the window is created.
TEST(RealWindowsAtStart, AWindowShownMaximisedIsMadeMaximised) {
    ProgramSession session;
    ShowWindow(Form26->Handle(), SW_SHOWMAXIMIZED);
    session.Machine().RunUntilIdle();
    RecordingDisplay display;
    const std::unique_ptr<win::HostDisplay> link = session.Machine().ShowOn(display);
    link->Sync();
    const host::WindowId main = link->RealWindowOf(Form26->Handle());
    ASSERT_NE(main, 0u);
    EXPECT_TRUE(display.windows.at(main).spec.maximized);
    EXPECT_FALSE(display.windows.at(main).spec.minimized);
}

TEST_F(RealWindows, TheProgramsMovesAndStatesReachTheHost) {
    link->Sync();
    // The move and the minimise both happen before one `Sync`, which must deliver both.
    Form26->SetBounds(100, 50, Form26->Width(), Form26->Height());
    ShowWindow(Form26->Handle(), SW_MINIMIZE);
    link->Sync();
    const RecordingDisplay::Window& main = display.windows.at(Main());
    EXPECT_EQ(main.x, OuterOf(Form26->Handle()).left);
    EXPECT_EQ(main.y, OuterOf(Form26->Handle()).top);
    // A nonzero x rules out the position left over from the start.
    EXPECT_NE(main.x, 0);
    EXPECT_TRUE(main.minimized);
    ShowWindow(Form26->Handle(), SW_RESTORE);
    link->Sync();
    EXPECT_FALSE(main.minimized);
}

TEST_F(RealWindows, MinimisingTheMainWindowMinimisesTheProgramAndAProposBringsTheAboutWindowBack) {
    session.Operator().Click("Button2");
    link->Sync();
    const host::WindowId about = display.Titled("A propos");
    ASSERT_NE(about, 0u);

    // Minimising the main window from the host minimises the whole program, so the about window is
    // hidden with it.
    display.Push(host::EventKind::minimized, Main());
    Deliver();
    EXPECT_TRUE(IsIconic(Form26->Handle()));
    EXPECT_FALSE(display.windows.at(about).shown) << "the about window goes with the program";
    display.Push(host::EventKind::restored, Main());
    Deliver();
    EXPECT_TRUE(display.windows.at(about).shown);

    // The host minimised the about window alone: it has no taskbar entry to
    // come back from, so "À propos" brings it back, in front.
    display.Push(host::EventKind::minimized, about);
    display.Push(host::EventKind::focus_gained, Main());
    Deliver();
    EXPECT_FALSE(IsIconic(AboutBox->Handle())) << "the program is not minimised";
    EXPECT_FALSE(IsIconic(Form26->Handle()));
    // Cleared so the check below sees only the raise caused by the click.
    display.raised = 0;
    display.PushClick(Main(), *Form26->Button2, POINT{5, 5});
    Deliver();
    EXPECT_FALSE(display.windows.at(about).minimized);
    EXPECT_EQ(display.raised, about);
    // A raise asked before the manager had the window back on the screen
    // may come to nothing: once it says the window is back, it is raised
    // again.
    display.raised = 0;
    display.Push(host::EventKind::restored, about);
    Deliver();
    EXPECT_EQ(display.raised, about);
}

TEST_F(RealWindows, FocusActivatesTheWindowItGoesTo) {
    session.Operator().Click("Button2");
    link->Sync();
    // Opening the about box makes it the active window.
    ASSERT_EQ(GetActiveWindow(), AboutBox->Handle());
    display.Push(host::EventKind::focus_gained, Main());
    Deliver();
    EXPECT_EQ(GetActiveWindow(), Form26->Handle());
    // Focus from the host activates the main form but calls no `raise_window`, so `raised` still
    // names the about window.
    EXPECT_EQ(display.raised, display.Titled("A propos")) << "the host's own focus needs no raise";
}

TEST_F(RealWindows, AnErrorBoxIsModalForItsOwnerWhichTakesNoCommandsMeanwhile) {
    link->Sync();
    session.Machine().LimitTimers(0);  // the start fails: no timer to run on
    bool seen = false;
    // Runs while the error box is up, still inside the click on Button1.
    session.ErrorBoxes().OnShown = [&](TErrorBox& box) {
        seen = true;
        session.Machine().RunUntilIdle();  // the box paints itself
        link->Sync();
        const host::WindowId real = link->RealWindowOf(box.Handle());
        EXPECT_NE(real, 0u);
        if (real == 0) return true;
        EXPECT_EQ(display.windows.at(real).spec.kind, host::WindowKind::modal);
        // The box is modal, with the main window as its owner.
        EXPECT_EQ(display.windows.at(real).spec.owner, Main());
        EXPECT_EQ(display.raised, real);
        display.Push(host::EventKind::close, Main());
        display.Push(host::EventKind::focus_gained, Main());
        // Only `Pump`, with no `RunUntilIdle`, so `MessagesWaiting` reflects just what the pump
        // posted.
        link->Pump();
        // While the box is up, the host's close on the disabled main window posts nothing, and its
        // focus leaves the box active.
        EXPECT_TRUE(!session.Machine().MessagesWaiting()) << "no close command for the disabled window";
        EXPECT_EQ(GetActiveWindow(), box.Handle());
        return true;
    };
    session.Operator().Click("Button1");
    EXPECT_TRUE(seen);
    // The close never reached the program, so it did not quit.
    EXPECT_FALSE(session.Machine().QuitReceived());
}

}  // namespace
