// The threshold controls of the main window, worked by the operator as a
// person would: the slider holds the level, the arrows and the label follow.

#include "support/program_fixture.h"

#include "platform/win/input_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::ProgramSession;

// A fixture that wraps the slider and arrow handlers to count their calls while the program's own
// handlers still run. Tests can then check both the level and how often each event fired.
class Threshold : public ::testing::Test {
protected:
    Threshold() {
        // Count the events; the program's own wiring still does the work.
        form().TrackBar1->OnChange = [this, wired = form().TrackBar1->OnChange](TObject* Sender) {
            ++slider_changes;
            // The captured original is called after counting. If none was wired, only the count
            // moves.
            if (wired) wired(Sender);
        };
        // The same wrapping is applied to the arrows, passing the button through so up and down
        // still differ.
        form().UpDown1->OnArrowClick = [this, wired = form().UpDown1->OnArrowClick](TObject* Sender,
                                                                                    TUDBtnType Button) {
            ++arrow_clicks;
            if (wired) wired(Sender, Button);
        };
    }

    TForm26& form() { return session.Form(); }
    win::Operator& op() { return session.Operator(); }

    // The slider, the arrows and the label agree on `threshold`.
    void ExpectLevel(int threshold) {
        EXPECT_EQ(form().Threshold(), threshold);
        // The slider is inverted: position 0 is the top and means 100, so threshold 88 sits at
        // position 12.
        EXPECT_EQ(form().TrackBar1->Position(), 100 - threshold);
        EXPECT_EQ(form().UpDown1->Position(), threshold);
        EXPECT_EQ(form().Label3->Caption(), std::to_string(threshold) + "%");
    }
    // The centre of the thumb is recomputed on each call because the thumb moves as the level
    // changes.
    POINT Thumb() {
        const RECT r = form().TrackBar1->ThumbRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void FocusSlider() {
        op().PressKey(VK_TAB);  // from Démarrer to Son
        op().PressKey(VK_TAB);
        // Two tabs from the start button must land on the slider, or the key tests below would
        // press keys elsewhere.
        ASSERT_TRUE(form().TrackBar1->Focused());
    }

    // Points in UpDown1's own coordinates, the first on the up arrow and the second on the down
    // arrow.
    static constexpr POINT kUpArrow{8, 5};
    static constexpr POINT kDownArrow{8, 18};

    ProgramSession session;
    int slider_changes = 0;
    int arrow_clicks = 0;
};

TEST_F(Threshold, StartsAtTheTopWithTheArrowsAt100) {
    ExpectLevel(100);
    EXPECT_TRUE(form().Button1->Focused());
}

// One arrow click moves the level by one and fires the arrow handler and the slider change exactly
// once each.
TEST_F(Threshold, DownArrowAtStartGives99AndRunsEachHandlerOnce) {
    op().ClickAt("UpDown1", kDownArrow);
    ExpectLevel(99);
    EXPECT_EQ(arrow_clicks, 1);
    EXPECT_EQ(slider_changes, 1);
    op().ClickAt("UpDown1", kUpArrow);
    ExpectLevel(100);
    EXPECT_EQ(arrow_clicks, 2);
    EXPECT_EQ(slider_changes, 2);
}

// At 100 the up arrow is at its limit, so neither a click nor a two-second hold fires anything.
TEST_F(Threshold, UpArrowAtStartRunsNoHandler) {
    op().ClickAt("UpDown1", kUpArrow);
    op().HoldAt("UpDown1", kUpArrow, 2000);
    ExpectLevel(100);
    EXPECT_EQ(arrow_clicks, 0);
    EXPECT_EQ(slider_changes, 0);
}

TEST_F(Threshold, HoldingTheDownArrowRepeats) {
    op().HoldAt("UpDown1", kDownArrow, 1000);  // at the press, at 500 ms, then every 50 ms
    // In 1000 ms there is one step at the press, one at 500 ms, and ten at 550 … 1000 ms, twelve
    // in all, giving 100 - 12 = 88.
    ExpectLevel(88);
    EXPECT_EQ(arrow_clicks, 12);
    EXPECT_EQ(slider_changes, 12);
}

TEST_F(Threshold, DraggingTheThumbToTheBottomGives0PercentWithTheLabelFollowingLive) {
    std::vector<std::string> captions;
    // This callback runs at each step of the drag and checks that the label and arrows already
    // follow the slider mid-drag. It records each distinct label seen.
    op().Drag("TrackBar1", Thumb(), {Thumb().x, 150}, [&] {
        const int threshold = 100 - form().TrackBar1->Position();
        EXPECT_EQ(form().Label3->Caption(), std::to_string(threshold) + "%");
        EXPECT_EQ(form().UpDown1->Position(), threshold);
        if (captions.empty() || captions.back() != form().Label3->Caption())
            captions.push_back(form().Label3->Caption());
    });
    ExpectLevel(0);
    EXPECT_GE(captions.size(), 40u) << "a new level at every step of the drag";
    EXPECT_EQ(captions.back(), "0%");
    // There is one change per level passed through, plus one at the release.
    EXPECT_EQ(slider_changes, static_cast<int>(captions.size()) + 1) << "once per level, once at the release";
    EXPECT_EQ(arrow_clicks, 0);
}

TEST_F(Threshold, ReleasingAfterADragRunsTheChangeOnceMoreWithNothingChanged) {
    op().MoveTo("TrackBar1", Thumb());
    op().Press();
    op().MoveTo("TrackBar1", {Thumb().x, Thumb().y + 20});
    const int during = slider_changes;
    ASSERT_GT(during, 0);
    const int threshold = form().Threshold();
    // The release fires the change again but leaves the level where the drag put it.
    op().Release();
    EXPECT_EQ(slider_changes, during + 1);
    ExpectLevel(threshold);
}

TEST_F(Threshold, KeysOnTheSlider) {
    struct Case {
        std::vector<UINT> keys;
        int threshold;
    };
    // Each case starts from position 0 (threshold 100). End goes to 0, Page Down steps 2, Down and
    // Right step 1, and Up at the top stays at 100.
    const std::vector<Case> cases = {
        {{VK_END}, 0},
        {{VK_END, VK_HOME}, 100},
        {{VK_NEXT}, 98},
        {{VK_DOWN}, 99},
        {{VK_RIGHT, VK_RIGHT}, 98},
        {{VK_NEXT, VK_UP}, 99},
        {{VK_NEXT, VK_PRIOR}, 100},
        {{VK_UP}, 100},
    };
    FocusSlider();
    for (const Case& c : cases) {
        form().TrackBar1->SetPosition(0);  // back to the top, the program's way
        for (UINT key : c.keys) op().PressKey(key);
        SCOPED_TRACE(testing::Message() << c.keys.size() << " keys, first " << c.keys[0]);
        ExpectLevel(c.threshold);
    }
}

TEST_F(Threshold, ChannelClicksMoveByTwoTowardThePointer) {
    // A channel click moves 2 toward the pointer and takes focus. Holding below steps on down to
    // 0, and a click above then moves back only 2.
    const POINT low{12, 100};
    op().ClickAt("TrackBar1", low);
    ExpectLevel(98);
    EXPECT_TRUE(form().TrackBar1->Focused());
    op().HoldAt("TrackBar1", {12, 104}, 3000);
    ExpectLevel(0);
    op().ClickAt("TrackBar1", {12, 0});
    ExpectLevel(2);
    EXPECT_EQ(arrow_clicks, 0);
}

// Tab skips the arrows entirely and goes from the slider to Button2. Shift+Tab comes straight
// back.
TEST_F(Threshold, TabGoesFromTheSliderPastTheArrowsToTheAboutButton) {
    FocusSlider();
    op().PressKey(VK_TAB);
    EXPECT_TRUE(form().Button2->Focused());
    op().PressKey(VK_TAB, {VK_SHIFT});
    EXPECT_TRUE(form().TrackBar1->Focused());
}

// Every kind of input is tried while disabled and must leave 100 with no handler run. The End
// after re-enabling shows that focus stayed on the slider.
TEST_F(Threshold, DisabledWindowTakesNoInput) {
    FocusSlider();
    form().SetEnabled(false);  // as while an error box is open
    op().ClickAt("UpDown1", kDownArrow);
    op().HoldAt("UpDown1", kDownArrow, 1000);
    op().Drag("TrackBar1", Thumb(), {Thumb().x, 150});
    op().ClickAt("TrackBar1", {12, 100});
    op().PressKey(VK_END);
    ExpectLevel(100);
    EXPECT_EQ(slider_changes + arrow_clicks, 0);
    form().SetEnabled(true);
    op().PressKey(VK_END);
    ExpectLevel(0);
}

// Red 128 sums to 256128 of 510000, which is 50 %. End followed by 25 Page Up steps of 2 sets the
// threshold to 50, Up makes it 51, and the down arrow returns it to 50. Each RunFrames(1) fills
// the next strip column.
TEST_F(Threshold, ChangeWhileDetectionRunsDecidesTheNextTick) {
    // A frame at 50 %: the strip's column turns yellow for each frame that
    // reached the threshold.
    session.PutOnClipboard(testing_support::SolidFrame(320, 240, 0x000080));
    session.Click(form().Button1);
    const auto triggered = [&](int column) {
        // Only the top pixel of a column is read; yellow there marks a triggered frame.
        return form().Image3->Picture()->Graphic()->Canvas()->Pixels(column, 0) == clYellow;
    };
    session.RunFrames(1);
    ASSERT_EQ(form().Gauge1->PercentDone(), 50);
    EXPECT_FALSE(triggered(0));
    FocusSlider();
    op().PressKey(VK_END);
    for (int i = 0; i < 25; ++i) op().PressKey(VK_PRIOR);
    ExpectLevel(50);
    session.RunFrames(1);
    EXPECT_TRUE(triggered(1)) << "50 % reaches a threshold of 50";
    op().PressKey(VK_UP);
    session.RunFrames(1);
    EXPECT_FALSE(triggered(2)) << "but not one of 51";
    op().ClickAt("UpDown1", kDownArrow);
    session.RunFrames(1);
    EXPECT_TRUE(triggered(3));
}

}  // namespace
