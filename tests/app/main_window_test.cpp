// The main window as the user first sees it and as it is laid out, at the
// desktop's usual density and at a higher one.

#include "support/program_fixture.h"

#include "app/ABOUT5.h"
#include "platform/host/image_files.h"
#include "platform/vcl/Locator.h"
#include "platform/win/winuser.h"
#include "platform/win/input_calls.h"
#include "platform/win/draw.h"
#include "platform/win/painting.h"
#include "platform/win/screen.h"
#include "platform/win/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testing_support::ProgramSession;

// Options that differ from the defaults only in screen density, in dots per inch; 96 is the usual
// density.
win::SystemOptions AtDpi(int Dpi) {
    win::SystemOptions options;
    options.dpi = Dpi;
    return options;
}

// Checks the freshly shown window: its captions, the checked box, the empty gauge, that it is
// active, and that the about box stays hidden.
TEST(MainWindow, StartsBlankStoppedAndSilentOfDetection) {
    ProgramSession session;
    TForm26& form = session.Form();
    EXPECT_EQ(form.Caption(), "Fulgrenix");
    EXPECT_EQ(form.Label1->Caption(), "");
    EXPECT_EQ(form.Label2->Caption(), "");
    EXPECT_EQ(form.Label4->Caption(), "");
    EXPECT_EQ(form.Label3->Caption(), "100%");
    EXPECT_EQ(form.Button1->Caption(), "Démarrer");
    EXPECT_TRUE(form.CheckBox1->Checked());
    EXPECT_EQ(form.Gauge1->PercentDone(), 0);
    EXPECT_EQ(Application->Title(), "fulgrenix par mervanil");
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    EXPECT_EQ(GetActiveWindow(), form.Handle());
    EXPECT_FALSE(IsWindowVisible(AboutBox->Handle())) << "the about window waits for its button";

    // Pixels: the blank labels show only the face colour; the gauge is a
    // black box whose text is white, with no bar.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Every pixel of each blank label must be the button-face colour, so neither text nor border
    // is drawn.
    for (const TLabel* label : {form.Label1, form.Label2, form.Label4})
        for (int y = 0; y < label->Height(); ++y)
            for (int x = 0; x < label->Width(); ++x) ASSERT_EQ(session.Pixel(label, x, y), face) << label->Name();
    std::set<COLORREF> gauge;
    for (int y = 0; y < form.Gauge1->Height(); ++y)
        for (int x = 0; x < form.Gauge1->Width(); ++x) gauge.insert(session.Pixel(form.Gauge1, x, y));
    // The gauge's colour set must be exactly black and white, so at 0% no bar pixel appears.
    EXPECT_EQ(gauge, (std::set<COLORREF>{0x000000, 0xFFFFFF})) << "black with white \"0%\", no sky blue";
    // The check box's mark is drawn: black ink inside the white box.
    int ink = 0;
    // Counts black pixels in a 13 by 13 square two rows down in the check box, where its mark
    // lies.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x) ink += session.Pixel(form.CheckBox1, x, 2 + y) == 0x000000;
    EXPECT_GT(ink, 10);
}

// At 96 dpi the outer rectangle starts at the screen's origin and the client area is 436 by 262.
TEST(MainWindow, SitsAtTheScreensCornerWithItsDesignedClientArea) {
    ProgramSession session;
    RECT outer, client;
    GetWindowRect(session.Form().Handle(), &outer);
    GetClientRect(session.Form().Handle(), &client);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_EQ(client.right, 436);
    EXPECT_EQ(client.bottom, 262);
    // Once the machine runs idle, the window's backing surface has the client area's size.
    session.Machine().RunUntilIdle();
    const win::Dib* surface = win::WindowSurface(session.Form().Handle());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 436);
    EXPECT_EQ(surface->height, 262);
}

// One control's designed bounds in pixels at 96 dpi, found by its name.
struct Placement {
    const char* name;
    int left, top, width, height;
};

// Designed rectangles at 96 dpi; at another density each value becomes MulDiv(value, measured,
// 13).
const Placement kLayout[] = {
    {"Image1", 3, 3, 320, 240},     {"Label1", 328, 29, 105, 13},     {"Label2", 328, 43, 105, 13},
    {"Gauge1", 360, 144, 73, 89},   {"Label3", 326, 121, 30, 13},     {"Image3", 0, 241, 436, 21},
    {"Image2", 356, 80, 80, 60},    {"Label4", 368, 56, 65, 13},      {"Button1", 325, 3, 55, 25},
    {"CheckBox1", 324, 56, 40, 17}, {"TrackBar1", 328, 136, 25, 105}, {"UpDown1", 330, 96, 17, 25},
    {"Button2", 379, 3, 54, 25},
};

TEST(MainWindow, ComponentsStandWhereTheLayoutPutsThemAtEachDensity) {
    for (const int dpi : {96, 144}) {
        ProgramSession session({}, AtDpi(dpi));
        // The window font is scaled by the density, then everything by its
        // measured text height over 13.
        const int measured = dpi == 96 ? 13 : win::Font("Tahoma", MulDiv(11, dpi, 96)).Height();
        // The denser screen must really enlarge the layout, or the checks below would pass with a
        // scale of one.
        if (dpi != 96) {
            EXPECT_GT(measured, 13);
        }
        const auto scale = [&](int v) { return MulDiv(v, measured, 13); };
        for (const Placement& p : kLayout) {
            const TControl* c = FindControlByName(p.name);
            ASSERT_NE(c, nullptr) << p.name;
            EXPECT_EQ(c->Left(), scale(p.left)) << p.name << " at " << dpi;
            EXPECT_EQ(c->Top(), scale(p.top)) << p.name << " at " << dpi;
            EXPECT_EQ(c->Width(), scale(p.width)) << p.name << " at " << dpi;
            EXPECT_EQ(c->Height(), scale(p.height)) << p.name << " at " << dpi;
        }
        EXPECT_EQ(session.Form().ClientWidth(), scale(436));
        EXPECT_EQ(session.Form().ClientHeight(), scale(262));
        // The form's font height is the density-scaled 11, not the layout factor applied to it.
        EXPECT_EQ(session.Form().Font()->Height(), MulDiv(11, dpi, 96));
    }
}

// The height and width of the pixels of `Ink` inside a control.
struct Extent {
    int width = 0;
    int height = 0;
};

// One full scan finds the bounding box of pixels equal to Ink; left and top start past the far
// edge and right and bottom at -1, so the first hit sets all four, and with no hit right stays -1
// and a zero Extent is returned.
Extent InkExtent(ProgramSession& Session, const TControl* Control, COLORREF Ink) {
    int left = Control->Width(), right = -1, top = Control->Height(), bottom = -1;
    for (int y = 0; y < Control->Height(); ++y)
        for (int x = 0; x < Control->Width(); ++x)
            if (Session.Pixel(Control, x, y) == Ink) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? Extent{} : Extent{right - left + 1, bottom - top + 1};
}

// The gauge's figure (a face made of bitmaps) and the check box's box and
// mark grow with the rest of the layout on a denser screen.
TEST(MainWindow, TheGaugeFigureAndTheCheckMarkGrowWithTheDensity) {
    // Index 0 holds the 96 dpi measurements and index 1 the 144 dpi ones.
    Extent figure[2], mark[2];
    double scale = 1;
    for (const int i : {0, 1}) {
        const int dpi = i == 0 ? 96 : 144;
        ProgramSession session({}, AtDpi(dpi));
        session.Machine().RunUntilIdle();
        const TForm26& form = session.Form();
        // The real scale is measured from the client width over its designed 436 rather than
        // assumed.
        if (i == 1) scale = form.ClientWidth() / 436.0;
        figure[i] = InkExtent(session, form.Gauge1, clWhite);
        // The mark: the black inside the box, whose edge is grey and black.
        const int box = MulDiv(13, form.ClientWidth(), 436);
        int left = box, right = -1, top = form.CheckBox1->Height(), bottom = -1;
        // The box is centred vertically in the control, and the scan keeps two pixels clear of
        // each edge to leave out the grey and black border.
        const int box_top = (form.CheckBox1->Height() - box) / 2;
        for (int y = box_top + 2; y < box_top + box - 2; ++y)
            for (int x = 2; x < box - 2; ++x)
                if (session.Pixel(form.CheckBox1, x, y) == clBlack) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // Without a black pixel right stays -1 and the extent would be meaningless, so the test
        // stops here.
        ASSERT_GE(right, 0) << "no mark at " << dpi;
        mark[i] = Extent{right - left + 1, bottom - top + 1};
        // The caption starts after the box, clear of it.
        EXPECT_EQ(session.Pixel(form.CheckBox1, box, form.CheckBox1->Height() / 2), GetSysColor(COLOR_BTNFACE)) << dpi;
    }
    // The denser run must be clearly larger, so the ratio checks below mean something.
    ASSERT_GT(scale, 1.3);
    // At 96 dpi the mark is exactly 7 by 7 pixels.
    EXPECT_EQ(mark[0].width, 7);
    EXPECT_EQ(mark[0].height, 7);
    // Each size must grow by about the measured scale, within 0.25; the small size is checked
    // above zero first, as it is the divisor.
    for (const auto& [name, small, large] : {std::tuple{"figure width", figure[0].width, figure[1].width},
                                             std::tuple{"figure height", figure[0].height, figure[1].height},
                                             std::tuple{"mark width", mark[0].width, mark[1].width},
                                             std::tuple{"mark height", mark[0].height, mark[1].height}}) {
        ASSERT_GT(small, 0) << name;
        EXPECT_NEAR(static_cast<double>(large) / small, scale, 0.25) << name << ": " << small << " -> " << large;
    }
}

// Image1 starts at window row 3, so its rows 238 and 239 are window rows 241 and 242, where the
// strip starts; they show the strip's first two rows, while row 237 still shows the red frame.
TEST(MainWindow, TheStripCoversTheLivePicturesBottomTwoRows) {
    ProgramSession session;
    TForm26& form = session.Form();
    session.PutOnClipboard(testing_support::SolidFrame(320, 240, clRed));
    session.Click(form.Button1);
    session.RunFrames(1);
    // Image1's box runs to y 242 of the window; the strip starts at 241,
    // which is the box's row 238.
    EXPECT_EQ(session.Pixel(form.Image1, 100, 237), clRed);
    // Image1 starts at x 3 and Image3 at x 0, so Image1's column 100 is the strip's column 103.
    const COLORREF strip_row0 = session.Pixel(form.Image3, 103, 0);
    EXPECT_EQ(session.Pixel(form.Image1, 100, 238), strip_row0);
    EXPECT_EQ(session.Pixel(form.Image1, 100, 239), session.Pixel(form.Image3, 103, 1));
    EXPECT_NE(strip_row0, clRed);
}

// With no timer free, Start reports the French error and keeps its caption, yet the timer is left
// marked enabled, as the next press shows.
TEST(MainWindow, TheCaptionFollowsTheTimerAfterAStartWithoutTimers) {
    ProgramSession session;
    TForm26& form = session.Form();
    // Capping timers at the number already in use makes the next timer request fail.
    session.Machine().LimitTimers(session.Machine().TimerCount());
    session.Click(form.Button1);
    EXPECT_EQ(session.ErrorReports().back(), "Pas assez de timers disponibles");
    EXPECT_EQ(form.Button1->Caption(), "Démarrer") << "the failed start leaves the caption";
    // The timer was only marked on: the next press stops it and says so.
    session.Machine().LimitTimers(10000);
    // This press finds the timer marked on and turns it off.
    session.Click(form.Button1);
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_EQ(form.Button1->Caption(), "Démarrer");
    session.Click(form.Button1);
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_EQ(form.Button1->Caption(), "Stop");
    // Two frames now run with the timer really started.
    session.RunFrames(2);
}

// At 144 dpi Image2 is wider than its designed 80 pixels, and the 640-pixel frame must be
// stretched to that scaled box.
TEST(MainWindow, TheThumbnailIsStretchedFromTheFrameToTheScaledBox) {
    ProgramSession session({}, AtDpi(144));
    TForm26& form = session.Form();
    // Left half red, right half blue, as wide as a camera frame.
    TBitmap frame = testing_support::SolidFrame(640, 480, clRed);
    for (int y = 0; y < 480; ++y)
        for (int x = 320; x < 640; ++x) frame.Canvas()->SetPixels(x, y, clBlue);
    // The click gives the track bar focus, so the key press goes to it.
    session.Operator().Click("TrackBar1");
    session.Operator().PressKey(VK_END);  // threshold 0: every frame is a photo
    session.Click(form.Button1);
    session.RunFrames(1, frame);
    const int w = form.Image2->Width(), h = form.Image2->Height();
    ASSERT_GT(w, 80);
    // The thumbnail bitmap already has the box's width, so it is not scaled again when drawn.
    EXPECT_EQ(form.Image2->Picture()->Graphic()->Width(), w);
    // Red then blue across the box, the change at its middle: every
    // column is the frame's, picked without smoothing.
    int first_blue = -1;
    // After the first blue column every later one must stay blue; any other colour would mean
    // blending of red and blue.
    for (int x = 0; x < w; ++x) {
        const COLORREF c = session.Pixel(form.Image2, x, h / 2);
        ASSERT_TRUE(c == clRed || c == clBlue) << x;
        if (c == clBlue && first_blue < 0) first_blue = x;
        if (first_blue >= 0) {
            ASSERT_EQ(c, clBlue) << x;
        }
    }
    // The frame turns blue at 320 of 640, so blue should begin at half the box width, give or take
    // one column of rounding.
    EXPECT_NEAR(first_blue, w / 2, 1);
    EXPECT_EQ(session.Pixel(form.Image2, w - 1, h - 1), clBlue);
}

// The first TakePresentedRects empties what was already presented; after Label1 changes, only its
// layout rectangle, 328,29 to 433,42, is presented.
TEST(MainWindow, ARepaintRedrawsOnlyWhatChanged) {
    ProgramSession session;
    TForm26& form = session.Form();
    session.Machine().RunUntilIdle();
    win::TakePresentedRects(form.Handle());
    form.Label1->SetCaption("7");
    session.Machine().RunUntilIdle();
    const std::vector<RECT> painted = win::TakePresentedRects(form.Handle());
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 328);
    EXPECT_EQ(painted[0].top, 29);
    EXPECT_EQ(painted[0].right, 328 + 105);
    EXPECT_EQ(painted[0].bottom, 29 + 13);
}

// Which pixels of the window the rectangles cover.
std::vector<bool> Covered(const std::vector<RECT>& Rects, int Width, int Height) {
    // One flag per pixel in row order; each rectangle is clipped to the window and taken as
    // half-open, so its right column and bottom row are not covered.
    std::vector<bool> covered(static_cast<std::size_t>(Width) * Height, false);
    for (const RECT& r : Rects)
        for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(Height, static_cast<int>(r.bottom)); ++y)
            for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(Width, static_cast<int>(r.right)); ++x)
                covered[static_cast<std::size_t>(y) * Width + x] = true;
    return covered;
}

// Names the instantiation and chooses whether the measured tick takes a photo.
struct TickRepaintCase {
    std::string name;
    bool photo;
};

class MainWindowTick : public ::testing::TestWithParam<TickRepaintCase> {};

// A tick repaints the live picture, the frame count, the brightness, the
// gauge and the strip's new column (with a photo also the thumbnail and the
// photo count), and nothing else of the window.
TEST_P(MainWindowTick, RepaintsOnlyWhatTheTickChanged) {
    ProgramSession session;
    TForm26& form = session.Form();
    if (GetParam().photo) form.TrackBar1->SetPosition(100);  // level 0 %: every frame
    session.PutOnClipboard(testing_support::SolidFrame(640, 480, 0x506070));
    // Three warm-up ticks call the handler directly, then everything already presented is dropped,
    // so only the fourth tick's repaints are measured.
    for (int i = 0; i < 3; ++i) form.Timer1Timer(form.Timer1);
    session.Machine().RunUntilIdle();
    win::TakePresentedRects(form.Handle());

    // The strip column and photo count are read before the tick; the tick draws into this column.
    const int column = form.StripColumn;
    const int photos = form.PhotoCount;
    form.Timer1Timer(form.Timer1);
    session.Machine().RunUntilIdle();
    // The photo count grows by one only when the tick took a photo.
    ASSERT_EQ(form.PhotoCount, photos + (GetParam().photo ? 1 : 0));
    const std::vector<RECT> painted = win::TakePresentedRects(form.Handle());

    std::vector<TControl*> changed{form.Image1, form.Label1, form.Label4, form.Gauge1};
    if (GetParam().photo) {
        changed.push_back(form.Image2);
        changed.push_back(form.Label2);
    }
    std::vector<RECT> allowed;
    for (TControl* c : changed) allowed.push_back(c->BoundsInTopLevel());
    const RECT strip = form.Image3->BoundsInTopLevel();
    // In the strip only the one-pixel column at the remembered position may be repainted.
    const RECT new_column{strip.left + column, strip.top, strip.left + column + 1, strip.bottom};
    allowed.push_back(new_column);

    const int width = form.ClientWidth(), height = form.ClientHeight();
    const std::vector<bool> covered = Covered(painted, width, height), permitted = Covered(allowed, width, height);
    // Every repainted pixel must fall inside at least one allowed rectangle.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (covered[y * width + x]) {
                ASSERT_TRUE(permitted[y * width + x]) << "repainted at " << x << "," << y;
            }
    // What surely changed was repainted.
    std::vector<RECT> required{form.Image1->BoundsInTopLevel(), form.Label1->BoundsInTopLevel(), new_column};
    if (GetParam().photo) required.push_back(form.Image2->BoundsInTopLevel());
    const std::vector<bool> needed = Covered(required, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (needed[y * width + x]) {
                ASSERT_TRUE(covered[y * width + x]) << "not repainted at " << x << "," << y;
            }
    // The window shows the frame and the new column's colour.
    EXPECT_EQ(session.Pixel(form.Image1, 5, 5), COLORREF{0x506070});
    // The new strip column has one colour after a photo tick and another after a plain one.
    EXPECT_EQ(session.Pixel(form.Image3, column, 0), GetParam().photo ? COLORREF{0x00FFFF} : COLORREF{0xFFFFFF});
}

INSTANTIATE_TEST_SUITE_P(Ticks, MainWindowTick,
                         ::testing::Values(TickRepaintCase{"WithoutAPhoto", false},
                                           TickRepaintCase{"WithAPhoto", true}),
                         [](const ::testing::TestParamInfo<TickRepaintCase>& c) { return c.param.name; });

// Saves the client area, the framed window and the whole screen as PNG files in the session's
// drive C folder, then reads them back.
TEST(MainWindow, PicturesOfTheWindowsAreSavedAsPng) {
    ProgramSession session;
    const std::string folder = session.DriveCFolder();
    win::SaveWindowPicture(session.Form().Handle(), false, folder + "/client.png");
    win::SaveWindowPicture(session.Form().Handle(), true, folder + "/framed.png");
    win::SaveScreenPicture(folder + "/screen.png");
    const host::Frame client = host::read_image_file(folder + "/client.png");
    const host::Frame framed = host::read_image_file(folder + "/framed.png");
    const host::Frame screen = host::read_image_file(folder + "/screen.png");
    EXPECT_EQ(client.width, 436);
    EXPECT_EQ(client.height, 262);
    // The framed picture adds the border and caption, so it is larger than the client area.
    EXPECT_GT(framed.width, 436);
    EXPECT_GT(framed.height, 262);
    // Below, every 37th row and 29th column compares the first byte of each BGR pixel, because the
    // framed window sits at the screen's top-left corner.
    EXPECT_EQ(screen.width, GetSystemMetrics(SM_CXSCREEN));
    // The screen shows the framed window at its corner.
    for (int y = 0; y < framed.height; y += 37)
        for (int x = 0; x < framed.width; x += 29)
            ASSERT_EQ(screen.bgr[(y * screen.width + x) * 3], framed.bgr[(y * framed.width + x) * 3]) << x << "," << y;
}

}  // namespace
