// The up/down arrows under the user's mouse, and set from the program.

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Locator.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/input_calls.h"
#include "platform/win/operator.h"
#include "platform/win/machine.h"
#include "platform/win/clock.h"

#include "tools/error_box_operator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Vertical arrows of 17 x 25 pixels, 0..100; each click event records the
// arrow, the position it saw and the time.
class UpDown : public ::testing::Test {
protected:
    // Starts the arrows at 50, inside their 0..100 range, so one click can step either way. The
    // handler reads Position() inside the event, so each recorded entry holds the value after the
    // step: from 50, a click on the up arrow records "up 51". Each event also stores the machine
    // clock's time, which the hold test checks.
    UpDown() {
        form->SetBounds(100, 50, 200, 200);
        arrows->SetParent(form);
        arrows->SetBounds(20, 20, 17, 25);
        arrows->SetPosition(50);
        arrows->OnArrowClick = [this](TObject*, TUDBtnType Button) {
            seen.push_back(std::string(Button == btNext ? "up " : "down ") + std::to_string(arrows->Position()));
            times.push_back(machine.NowMs());
        };
        button->SetParent(form);
        button->SetBounds(100, 20, 50, 25);
        form->Show();
    }

    // Hands back the events recorded since the last call and empties the list, so each check sees
    // only what its own action fired. The times list is not cleared here.
    std::vector<std::string> Take() { return std::exchange(seen, {}); }

    // The x of 8 is the centre column of the 17-pixel width (0..16), so only the row decides which
    // arrow is hit.
    static constexpr POINT kUp{8, 11};    // the last row of the top half
    static constexpr POINT kDown{8, 12};  // the middle row belongs to the bottom half

    win::Machine machine;

    ErrorBoxOperator error_boxes;
    TApplication app{nullptr};
    TForm* form = TComponent::Create<TForm>(&app, "Form1");
    TUpDown* arrows = TComponent::Create<TUpDown>(form, "Arrows");
    TButton* button = TComponent::Create<TButton>(form, "Button");
    // The operator finds controls by their component name, so ClickAt("Arrows", ...) reaches the
    // TUpDown created under that name. Points passed with the name are relative to that control.
    std::unique_ptr<win::Operator> hands = machine.Hands(ControlLocator());
    win::Operator& op = *hands;
    std::vector<std::string> seen;
    std::vector<std::int64_t> times;
};

// Each case sets both position and wrap before it clicks, so no case depends on the one before. At
// a limit without wrap the click neither moves the position nor fires. With wrap, 100 goes to 0 on
// up and 0 goes to 100 on down, and the event sees the wrapped value.
TEST_F(UpDown, ClickStepsByOneAndFiresWithTheNewPositionUnlessAtALimit) {
    struct Case {
        int from;
        bool wrap;
        POINT at;
        int to;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {50, false, kUp, 51, {"up 51"}},     {50, false, kDown, 49, {"down 49"}},
        {100, false, kUp, 100, {}},          {0, false, kDown, 0, {}},
        {99, false, kUp, 100, {"up 100"}},   {100, true, kUp, 0, {"up 0"}},
        {0, true, kDown, 100, {"down 100"}},
    };
    for (const Case& c : cases) {
        arrows->SetPosition(c.from);
        arrows->SetWrap(c.wrap);
        op.ClickAt("Arrows", c.at);
        // The messages give the start value and the arrow, so a failing case can be told apart
        // from the others.
        EXPECT_EQ(arrows->Position(), c.to) << c.from << (c.at.y == kUp.y ? " up" : " down");
        EXPECT_EQ(Take(), c.events) << c.from << (c.at.y == kUp.y ? " up" : " down");
    }
}

TEST_F(UpDown, SettingFromTheProgramNeverFires) {
    // Values outside 0..100 are kept as given: after -5 then 300 the position reads 300, and none
    // of these assignments raises the click event.
    for (int v : {50, 70, 100, 0, -5, 300}) arrows->SetPosition(v);
    EXPECT_EQ(arrows->Position(), 300);
    arrows->SetPosition(70000);  // held in 16 bits
    // 70000 - 65536 = 4464: only the low 16 bits survive.
    EXPECT_EQ(arrows->Position(), 70000 - 65536);
    EXPECT_TRUE(Take().empty());
}

// Holding for 1000 ms from 0 fires once at the press, once at 500 after the first delay, then
// every 50 ms from 550 to 1000. That is 2 + 10 = 12 events, so the position ends at 12.
TEST_F(UpDown, HoldingRepeatsAfterAFirstDelayThenSteadilyAndStopsAtTheLimit) {
    arrows->SetPosition(0);
    const std::int64_t start = machine.NowMs();
    op.HoldAt("Arrows", kUp, 1000);
    EXPECT_EQ(arrows->Position(), 12);
    std::vector<std::int64_t> expected{0, 500};
    for (std::int64_t t = 550; t <= 1000; t += 50) expected.push_back(t);
    // Rebases the recorded times on the clock value at the start, because the machine clock does
    // not begin at zero.
    for (std::int64_t& t : times) t -= start;
    EXPECT_EQ(times, expected);
    // Waiting after the release shows that no repeat timer keeps running once the button is up.
    op.Wait(1000);
    EXPECT_EQ(arrows->Position(), 12) << "nothing after the release";
    arrows->SetPosition(95);
    Take();
    // From 95, a 3000 ms hold would step far past the limit. Without wrap it stops at 100 after
    // five events, and the hold fires nothing more.
    op.HoldAt("Arrows", kUp, 3000);
    EXPECT_EQ(Take(), (std::vector<std::string>{"up 96", "up 97", "up 98", "up 99", "up 100"}));
}

// The press on the down arrow steps to 46 by 600 ms. While the pointer rests on the up arrow, the
// repeat neither steps down nor counts as an up press, so the position stays 46. Back on the down
// arrow for 100 ms gives two more steps, to 44.
TEST_F(UpDown, RepeatWaitsWhileThePointerIsOffTheArrow) {
    op.MoveTo("Arrows", kDown);
    op.Press();
    op.Wait(600);              // 49 at the press, 48 at 500, 47 at 550, 46 at 600
    op.MoveTo("Arrows", kUp);  // onto the other arrow: not the one pressed
    op.Wait(500);
    EXPECT_EQ(arrows->Position(), 46);
    op.MoveTo("Arrows", kDown);
    op.Wait(100);
    op.Release();
    EXPECT_EQ(arrows->Position(), 44);
}

// The click on the enabled arrows steps to 51, yet the focus stays on the button. Once disabled,
// neither a click nor a 1000 ms hold changes the position or fires, so "up 51" is the only event
// recorded.
TEST_F(UpDown, ArrowsLeaveTheFocusWhereItIsAndDisabledOnesTakeNoClick) {
    button->SetFocus();
    op.ClickAt("Arrows", kUp);
    EXPECT_TRUE(button->Focused());
    arrows->SetEnabled(false);
    op.ClickAt("Arrows", kUp);
    op.HoldAt("Arrows", kDown, 1000);
    EXPECT_EQ(arrows->Position(), 51);
    EXPECT_EQ(Take(), (std::vector<std::string>{"up 51"}));
}

}  // namespace
