/*
 * Checks the light strip, a 436 by 21 picture in which each frame paints one column with a dot
 * whose height follows the light percent. The tests first call PaintStripColumn on a bare image
 * with a column counter that the call advances. They then check the running program fed bright and
 * dark frames. Each column is read back as a background and dot rows, so a test compares whole
 * columns: ordinary frames give a red dot on white, triggered ones a blue dot on yellow.
 */
#include "feedback/light_strip.h"
#include "platform/win/machine.h"

#include "support/program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

using testing_support::SolidFrame;

// What one strip column shows: its background and the rows of its dots.
struct Column {
    TColor back = 0;
    TColor dot = 0;
    std::vector<int> dot_rows;
    bool operator==(const Column&) const = default;
};

// Lets gtest print a Column in failure messages; colours go out in hex, then the stream goes back
// to decimal for the rows.
void PrintTo(const Column& c, std::ostream* out) {
    *out << std::hex << "back 0x" << c.back << " dot 0x" << c.dot << std::dec << " rows";
    for (int r : c.dot_rows) *out << ' ' << r;
}

// Reads column `x`: its most common colour is the background, any other
// pixel a dot.
Column ColumnOf(TBitmap& strip, int x) {
    std::vector<TColor> px;
    for (int y = 0; y < strip.Height(); ++y) px.push_back(strip.Canvas()->Pixels(x, y));
    // The colour counted most often wins; with 21 rows and one dot, that is the 20 background
    // pixels, and on a tie max_element keeps the first.
    const TColor back = *std::max_element(px.begin(), px.end(), [&](TColor a, TColor b) {
        return std::count(px.begin(), px.end(), a) < std::count(px.begin(), px.end(), b);
    });
    // The dot starts as the background, so a column of one colour has no dot rows and reads as
    // Blank; with dots of several colours the last one found is kept.
    Column c{back, back, {}};
    for (int y = 0; y < static_cast<int>(px.size()); ++y)
        if (px[y] != back) {
            c.dot = px[y];
            c.dot_rows.push_back(y);
        }
    return c;
}

const Column Blank{clWhite, clWhite, {}};

Column Ordinary(int row) { return {clWhite, clRed, {row}}; }
Column Triggered(int row) { return {clYellow, clBlue, {row}}; }

class StripPainting : public ::testing::Test {
protected:
    // The first paint takes the strip's size from these bounds and makes a 436 by 21 picture.
    StripPainting() { Image3->SetBounds(0, 241, 436, 21); }
    TBitmap& Strip() { return *Image3->Picture()->Graphic(); }

    win::Machine machine;

    TComponent owner{nullptr};
    TImage* Image3 = TComponent::Create<TImage>(&owner, "Image3");
    // Passed by reference to PaintStripColumn, which moves it one column on after each paint.
    int StripColumn = 0;
};

TEST_F(StripPainting, FirstColumnMakesTheWhitePicture) {
    ASSERT_EQ(Image3->Picture()->Graphic(), nullptr);
    PaintStripColumn(Image3, StripColumn, clRed, clWhite, 50);
    EXPECT_EQ(StripColumn, 1);
    ASSERT_NE(Image3->Picture()->Graphic(), nullptr);
    EXPECT_EQ(Strip().Width(), 436);
    EXPECT_EQ(Strip().Height(), 21);
    EXPECT_EQ(ColumnOf(Strip(), 0), Ordinary(10));
    for (int x = 1; x < 436; ++x) ASSERT_EQ(ColumnOf(Strip(), x), Blank) << "column " << x;
}

TEST_F(StripPainting, DotRowFollowsLightPercentInStepsOfFive) {
    struct Case {
        int percent;
        int row;
    };
    // The cases fit row = 20 - percent / 5 in integer division: 94 gives 20 - 18 = 2, 9 gives 20 -
    // 1 = 19, and 4 gives 20 - 0 = 20.
    const std::vector<Case> cases = {{100, 0}, {99, 1}, {95, 1}, {94, 2}, {50, 10}, {10, 18},
                                     {9, 19},  {5, 19}, {4, 20}, {1, 20}, {0, 20}};
    for (const Case& c : cases) {
        const int x = StripColumn;
        PaintStripColumn(Image3, StripColumn, clBlue, clYellow, c.percent);
        EXPECT_EQ(ColumnOf(Strip(), x), Triggered(c.row)) << c.percent << " %";
    }
}

TEST_F(StripPainting, WrapsToTheLeftAfterTheLastColumn) {
    // Painting the last column leaves the counter at 436; only the next paint goes back to column
    // 0 and leaves 1.
    StripColumn = 435;
    PaintStripColumn(Image3, StripColumn, clRed, clWhite, 0);
    EXPECT_EQ(StripColumn, 436);
    EXPECT_EQ(ColumnOf(Strip(), 435), Ordinary(20));
    EXPECT_EQ(ColumnOf(Strip(), 0), Blank) << "the wrap waits for the next column";
    PaintStripColumn(Image3, StripColumn, clBlue, clYellow, 100);
    EXPECT_EQ(StripColumn, 1);
    EXPECT_EQ(ColumnOf(Strip(), 0), Triggered(0));
    EXPECT_EQ(ColumnOf(Strip(), 435), Ordinary(20));
}

TEST_F(StripPainting, ARepaintedColumnKeepsNoTraceOfItsOldDot) {
    PaintStripColumn(Image3, StripColumn, clBlue, clYellow, 100);
    for (int i = 1; i < 436; ++i) PaintStripColumn(Image3, StripColumn, clRed, clWhite, 37);
    // 436 paints so far leave the counter at 436, so this one goes to column 0, over the triggered
    // dot at row 0 and its yellow background.
    PaintStripColumn(Image3, StripColumn, clRed, clWhite, 0);
    EXPECT_EQ(ColumnOf(Strip(), 0), Ordinary(20));
    // Column 1 held a 37 % dot at row 20 - 7 = 13; only the new dot at row 8 may remain.
    PaintStripColumn(Image3, StripColumn, clBlue, clYellow, 62);
    EXPECT_EQ(ColumnOf(Strip(), 1), Triggered(8));
}

// The strip as the running program paints it.
class StripOfTheProgram : public ::testing::Test {
protected:
    StripOfTheProgram() {
        session.PutOnClipboard(dark);
        session.Click(form.Button1);
    }
    TBitmap& Strip() { return *form.Image3->Picture()->Graphic(); }

    testing_support::ProgramSession session;
    TForm26& form = session.Form();
    const TBitmap bright = SolidFrame(320, 240, clRed);  // 100 %, triggers at any threshold
    const TBitmap dark = SolidFrame(320, 240, clBlack);  // 0 %
};

TEST_F(StripOfTheProgram, TriggeredFrameStandsOutBesideOrdinaryOnes) {
    EXPECT_EQ(form.Image3->Picture()->Graphic(), nullptr) << "no picture before the first tick";
    session.RunFrames(1, bright);
    session.RunFrames(1, dark);
    EXPECT_EQ(form.StripColumn, 2);
    EXPECT_EQ(ColumnOf(Strip(), 0), Triggered(0));
    EXPECT_EQ(ColumnOf(Strip(), 1), Ordinary(20));
    EXPECT_EQ(ColumnOf(Strip(), 2), Blank);
}

TEST_F(StripOfTheProgram, SweepWrapsAfter436FramesAndOverpaintsTheOldest) {
    session.RunFrames(1, bright);
    session.RunFrames(435, dark);
    EXPECT_EQ(form.StripColumn, 436);
    EXPECT_EQ(ColumnOf(Strip(), 0), Triggered(0));
    // The 437th frame wraps to column 0 and paints the dark frame over the bright one's column.
    session.RunFrames(1, dark);
    EXPECT_EQ(form.StripColumn, 1);
    EXPECT_EQ(ColumnOf(Strip(), 0), Ordinary(20));
    EXPECT_EQ(ColumnOf(Strip(), 435), Ordinary(20));
}

TEST_F(StripOfTheProgram, StoppingAndStartingContinuesTheSweep) {
    session.RunFrames(3, dark);
    // Stopping, waiting and starting again keeps the counter at 3, so the two bright frames land
    // in columns 3 and 4.
    session.Click(form.Button1);
    session.RunFor(1000);
    session.Click(form.Button1);
    session.RunFrames(2, bright);
    EXPECT_EQ(form.StripColumn, 5);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(ColumnOf(Strip(), x), Ordinary(20)) << "column " << x;
    for (int x = 3; x < 5; ++x) EXPECT_EQ(ColumnOf(Strip(), x), Triggered(0)) << "column " << x;
}

TEST_F(StripOfTheProgram, AFailedTickLeavesNoGap) {
    session.RunFrames(2, dark);
    // While another program holds the clipboard, one tick fails with one error report and paints
    // nothing, so the counter stays at 2 and the next frame fills column 2.
    session.Machine().AnotherProgram().HoldClipboardOpen(true);
    session.RunFor(41);
    EXPECT_EQ(session.ErrorReports().size(), 1u);
    EXPECT_EQ(form.StripColumn, 2);
    session.Machine().AnotherProgram().HoldClipboardOpen(false);
    session.RunFrames(1, bright);
    EXPECT_EQ(form.StripColumn, 3);
    EXPECT_EQ(ColumnOf(Strip(), 2), Triggered(0));
    EXPECT_EQ(ColumnOf(Strip(), 3), Blank);
}

}  // namespace
