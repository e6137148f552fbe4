// The slider under the user's mouse and keys, and set from the program.

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Locator.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/input_calls.h"
#include "platform/win/operator.h"
#include "platform/win/machine.h"

#include "tools/error_box_operator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A vertical slider 0..100 of 25 x 105 pixels; each change event records
// the position it saw.
class TrackBar : public ::testing::Test {
protected:
    // With the page size at 2, page keys and channel presses move 2. The bar holds the focus so
    // that keys reach it.
    TrackBar() {
        form->SetBounds(100, 50, 200, 200);
        bar->SetParent(form);
        bar->SetBounds(20, 20, 25, 105);
        bar->SetOrientation(trVertical);
        bar->SetMax(100);
        bar->SetPageSize(2);
        bar->OnChange = [this](TObject*) { seen.push_back(bar->Position()); };
        form->Show();
        bar->SetFocus();
    }

    // Integer halves of the thumb rectangle, in the bar's client coordinates.
    POINT ThumbCentre() const {
        const RECT r = bar->ThumbRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Returns the positions recorded since the last call and empties the record.
    std::vector<int> Take() { return std::exchange(seen, {}); }

    win::Machine machine;

    ErrorBoxOperator error_boxes;
    TApplication app{nullptr};
    TForm* form = TComponent::Create<TForm>(&app, "Form1");
    TTrackBar* bar = TComponent::Create<TTrackBar>(form, "Bar");
    std::unique_ptr<win::Operator> hands = machine.Hands(ControlLocator());
    win::Operator& op = *hands;
    std::vector<int> seen;
};

// The handler is removed while the start position is set, so only the set under test is recorded.
// Trace: 40 -> 150 clamps to 100 and fires once; 100 -> 101 clamps to 100, no change and no event;
// 0 -> -1 stays 0 with no event.
TEST_F(TrackBar, FromTheProgramThePositionIsClampedAndAnEventFiresOnlyOnAChange) {
    struct Case {
        int from, set, position;
        std::vector<int> events;
    };
    const std::vector<Case> cases = {
        {0, 40, 40, {40}},   {40, 40, 40, {}}, {40, 150, 100, {100}},
        {100, 101, 100, {}}, {5, -3, 0, {0}},  {0, -1, 0, {}},
    };
    for (const Case& c : cases) {
        bar->OnChange = nullptr;
        bar->SetPosition(c.from);
        bar->OnChange = [this](TObject*) { seen.push_back(bar->Position()); };
        bar->SetPosition(c.set);
        EXPECT_EQ(bar->Position(), c.position) << c.from << " -> " << c.set;
        EXPECT_EQ(Take(), c.events) << c.from << " -> " << c.set;
    }
}

// The thumb is 11 pixels tall, its top never rises as the position grows, and it stays inside the
// control. Its centre sits on the channel's top at 0 and on its last row at 100.
TEST_F(TrackBar, ThumbRunsFromTheTopEndToTheBottomEndInsideTheControl) {
    int previous_top = -1;
    for (int p = 0; p <= 100; ++p) {
        bar->SetPosition(p);
        const RECT t = bar->ThumbRect();
        EXPECT_EQ(t.bottom - t.top, 11);
        EXPECT_GE(t.top, previous_top) << p;
        EXPECT_GE(t.top, 0);
        EXPECT_LE(t.bottom, bar->Height());
        previous_top = t.top;
    }
    const RECT channel = bar->ChannelRect();
    bar->SetPosition(0);
    EXPECT_EQ(ThumbCentre().y, channel.top);
    bar->SetPosition(100);
    EXPECT_EQ(ThumbCentre().y, channel.bottom - 1);
}

// Down and Right add 1, Up and Left take 1, PageDown and PageUp move by the page size of 2, and
// Home and End jump to the ends, clamped to 0..100. KeyDown fires with the new position and KeyUp
// fires once more even when nothing moved, as in 0 with Up.
TEST_F(TrackBar, EachKeyStepsAndFiresAndLettingGoFiresOnceMore) {
    struct Case {
        int from;
        UINT key;
        int to;
    };
    const std::vector<Case> cases = {
        {50, VK_DOWN, 51}, {50, VK_RIGHT, 51}, {50, VK_UP, 49},    {50, VK_LEFT, 49},
        {50, VK_NEXT, 52}, {50, VK_PRIOR, 48}, {50, VK_HOME, 0},   {50, VK_END, 100},
        {0, VK_UP, 0},     {1, VK_PRIOR, 0},   {99, VK_NEXT, 100}, {100, VK_DOWN, 100},
    };
    for (const Case& c : cases) {
        bar->SetPosition(c.from);
        Take();
        op.KeyDown(c.key);
        EXPECT_EQ(Take(), std::vector<int>{c.to}) << c.from << " key " << c.key;
        op.KeyUp(c.key);
        EXPECT_EQ(Take(), std::vector<int>{c.to}) << c.from << " key " << c.key;
    }
    op.PressKey(VK_TAB);
    op.PressKey(VK_SPACE);
    EXPECT_TRUE(Take().empty()) << "other keys are no steps";
}

// A press and release on the thumb moves nothing but still fires once, at 50, on release. The drag
// then goes past the bottom, so positions never fall and end at 100.
TEST_F(TrackBar, DraggingTheThumbFollowsThePointerLiveAndTheReleaseFiresOnceMore) {
    bar->SetPosition(50);
    Take();
    const POINT grab = ThumbCentre();
    op.MoveTo("Bar", grab);
    op.Press();
    op.Release();
    EXPECT_EQ(Take(), std::vector<int>{50}) << "a press on the thumb alone moves nothing";
    std::vector<int> positions;
    op.Drag("Bar", grab, {grab.x + 40, 200}, [&] { positions.push_back(bar->Position()); });
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // One event for each move that changed the position, one at the release.
    std::vector<int> changes;
    // The expected events are each position that differs from the one before, starting from 50,
    // then one more at the release.
    for (int p : positions)
        if (changes.empty() ? p != 50 : p != changes.back()) changes.push_back(p);
    changes.push_back(100);
    EXPECT_EQ(Take(), changes);
    EXPECT_GT(changes.size(), 20u) << "the thumb moves a step or two for each pixel";
    // The thumb stays under the pointer as it goes.
    op.Drag("Bar", ThumbCentre(), {ThumbCentre().x, 30});
    EXPECT_LE(std::abs(ThumbCentre().y - 30), 1);
    op.Drag("Bar", ThumbCentre(), {ThumbCentre().x, -50});
    EXPECT_EQ(bar->Position(), 0);
}

TEST_F(TrackBar, ChannelPressPagesTowardThePointerAndRepeatsUntilTheThumbIsThere) {
    const POINT below{12, 104};
    op.ClickAt("Bar", below);
    // The point at y 104 lies below the thumb, so the press pages once to 2 and the release fires
    // again at 2. Above the thumb, 2 pages down to 0.
    EXPECT_EQ(Take(), (std::vector<int>{2, 2}));
    op.ClickAt("Bar", {12, 0});  // above the thumb, back toward the top
    EXPECT_EQ(Take(), (std::vector<int>{0, 0}));
    op.ClickAt("Bar", {12, 0});  // at the top already: a step that changes nothing
    EXPECT_EQ(Take(), (std::vector<int>{0, 0}));
    // Held: at once, after 500 ms, then every 50 ms.
    struct Hold {
        std::int64_t ms;
        int position;
    };
    // Trace: one page at once, one at 500 ms, then one every 50 ms. At 1000 ms that is 1 + 11
    // pages (500, 550, ..., 1000) = 12, so 24.
    for (const Hold& h : std::vector<Hold>{{499, 2}, {500, 4}, {549, 4}, {550, 6}, {1000, 24}}) {
        bar->SetPosition(0);
        op.HoldAt("Bar", below, h.ms);
        EXPECT_EQ(bar->Position(), h.position) << h.ms << " ms";
    }
    bar->SetPosition(0);
    Take();
    op.HoldAt("Bar", {12, 60}, 5000);
    const RECT thumb = bar->ThumbRect();
    EXPECT_TRUE(thumb.top <= 60 && 60 < thumb.bottom) << "the thumb stops under the pointer";
    const std::vector<int> events = Take();
    ASSERT_FALSE(events.empty());
    // Each page step fires once and the release once more, so a final position of p gives p / 2 +
    // 1 events.
    EXPECT_EQ(static_cast<int>(events.size()), bar->Position() / 2 + 1) << "page steps of 2, then the release";
    bar->SetPosition(bar->Position() - 2);
    EXPECT_GE(60, bar->ThumbRect().bottom) << "one page less would not reach it";
}

// While disabled, click, End and drag change nothing. Once enabled, a held press pages at once to
// 2 and at 500 ms to 4; 520 ms is short of the 550 ms step.
TEST_F(TrackBar, DisabledSliderTakesNoInputAndDisablingEndsAHeldPress) {
    bar->SetEnabled(false);
    op.ClickAt("Bar", {12, 104});
    op.PressKey(VK_END);
    op.Drag("Bar", ThumbCentre(), {12, 104});
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(bar->Position(), 0);
    bar->SetEnabled(true);
    op.MoveTo("Bar", {12, 104});
    op.Press();
    op.Wait(520);
    EXPECT_EQ(bar->Position(), 4);
    // Disabling the form ends the held press: no further pages come, and the release fires no
    // event.
    form->SetEnabled(false);
    op.Wait(1000);
    op.Release();
    EXPECT_EQ(bar->Position(), 4);
    EXPECT_EQ(Take(), (std::vector<int>{2, 4})) << "no event for a press that was taken away";
}

// The throwing handler ends the drag on its first event. It is reported once and the capture is
// released, so the later move and the release leave the position and events as they were.
TEST_F(TrackBar, FailureInTheChangeEventEndsTheDrag) {
    bar->OnChange = [this](TObject*) {
        seen.push_back(bar->Position());
        throw Exception("raté");
    };
    const POINT grab = ThumbCentre();
    op.MoveTo("Bar", grab);
    op.Press();
    op.MoveTo("Bar", {grab.x, grab.y + 10});
    const int reached = bar->Position();
    EXPECT_GT(reached, 0);
    EXPECT_EQ(app.ErrorReports(), (std::vector<std::string>{"raté"}));
    EXPECT_EQ(GetCapture(), nullptr);
    op.MoveTo("Bar", {grab.x, grab.y + 40});
    op.Release();
    EXPECT_EQ(bar->Position(), reached) << "the thumb stays where the failure left it";
    EXPECT_EQ(Take(), std::vector<int>{reached});
}

// At 105 x 25, the drag past the right end reaches 100. A press at the left edge pages back 2 to
// 98, and Left takes 1 to 97.
TEST_F(TrackBar, HorizontalSliderRunsFromLeftToRight) {
    bar->SetOrientation(trHorizontal);
    bar->SetBounds(20, 20, 105, 25);
    op.Drag("Bar", ThumbCentre(), {200, 12});
    EXPECT_EQ(bar->Position(), 100);
    op.ClickAt("Bar", {0, 12});
    EXPECT_EQ(bar->Position(), 98);
    op.PressKey(VK_LEFT);
    EXPECT_EQ(bar->Position(), 97);
}

}  // namespace
