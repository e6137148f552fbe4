// Mouse and keyboard reaching the components: windowed controls, graphic
// controls drawn on their parent, focus and tab order.

#include "platform/vcl/Forms.h"
#include "platform/vcl/Locator.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/input_calls.h"
#include "platform/win/operator.h"
#include "platform/win/machine.h"

#include "tools/error_box_operator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A form at (50, 40) on the screen:
//   Left (tab order 1) and Right (tab order 0) buttons, a check box with no
//   tab order, a container holding Inner (tab order 0), and two labels, Back
//   and Front, overlapping from x 30 to 60.
class ControlInput : public ::testing::Test {
protected:
    // The form is shown only after every control and click handler is in place. Showing it focuses
    // the first tab stop, Right.
    ControlInput() {
        form->SetBounds(50, 40, 300, 200);
        left = Place<TButton>("Left", form, 10, 100, 60, 25);
        left->SetTabOrder(1);
        right = Place<TButton>("Right", form, 80, 100, 60, 25);
        right->SetTabOrder(0);
        box = Place<TCheckBox>("Box", form, 150, 100, 60, 17);
        panel = Place<TWinControl>("Panel", form, 10, 140, 200, 50);
        panel->SetTabOrder(2);
        inner = Place<TButton>("Inner", panel, 5, 5, 60, 25);
        back = Place<TLabel>("Back", form, 10, 10, 50, 20);
        front = Place<TLabel>("Front", form, 30, 10, 50, 20);
        // Each click records the Sender's name, so the tests compare the order of clicks by name.
        // The panel has no handler, so clicks on it leave no record.
        for (TControl* c : std::vector<TControl*>{left, right, box, inner, back, front})
            c->OnClick = [this](TObject* Sender) { clicks.push_back(static_cast<TComponent*>(Sender)->Name()); };
        form->Show();
    }

    // The form owns every control whatever its parent, so destroying the form frees them all.
    // SetParent decides where the control is shown, and its bounds are in the parent's
    // coordinates.
    template <class T>
    T* Place(const std::string& name, TWinControl* parent, int x, int y, int w, int h) {
        T* c = TComponent::Create<T>(form, name);
        c->SetParent(parent);
        c->SetBounds(x, y, w, h);
        return c;
    }
    // Returns an empty name unless the form has an active control that actually holds the focus.
    std::string FocusedName() const {
        TWinControl* active = form->ActiveControl();
        return active != nullptr && active->Focused() ? active->Name() : "";
    }

    // The machine is declared first, so it is built before the application and forms and destroyed
    // after them.
    win::Machine machine;

    ErrorBoxOperator error_boxes;
    TApplication app{nullptr};
    TForm* form = TComponent::Create<TForm>(&app, "Form1");
    TButton *left, *right, *inner;
    TCheckBox* box;
    TWinControl* panel;
    TLabel *back, *front;
    // ControlLocator lets op find controls and forms by name, such as "Left" or "Form1".
    std::unique_ptr<win::Operator> hands = machine.Hands(ControlLocator());
    win::Operator& op = *hands;
    std::vector<std::string> clicks;
};

// A point inside Left maps to Left's own window. Each click focuses its control, and clicking the
// unchecked box checks it, leaving Box focused.
TEST_F(ControlInput, ClickGoesToTheControlUnderThePointerAndFocusesIt) {
    EXPECT_EQ(WindowFromPoint(left->ClientToScreen({30, 12})), left->Handle());
    op.Click("Left");
    op.Click("Inner");
    op.Click("Box");
    EXPECT_EQ(clicks, (std::vector<std::string>{"Left", "Inner", "Box"}));
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(FocusedName(), "Box");
}

// Trace: a press on Left released off it, and a press on the form released on Left, both give no
// click. A drag that starts and ends on Left clicks it.
TEST_F(ControlInput, APressMustStartAndEndOverTheControlToClickIt) {
    op.MoveTo("Left", {5, 5});
    op.Press();
    op.MoveTo("Left", {-5, 5});  // off the button: the press is followed there
    op.Release();
    op.MoveTo("Form1", {1, 1});
    op.Press();
    op.MoveTo("Left", {5, 5});
    op.Release();
    EXPECT_TRUE(clicks.empty());
    op.Drag("Left", {5, 5}, {20, 20});  // moving about on it is still a click
    EXPECT_EQ(clicks, (std::vector<std::string>{"Left"}));
}

TEST_F(ControlInput, GraphicControlsGetTheMouseThroughTheirParentTopmostFirst) {
    std::vector<std::string> events;
    back->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
        events.push_back("back down " + std::to_string(X) + "," + std::to_string(Y));
    };
    back->OnMouseMove = [&](TObject*, TShiftState Shift, int X, int Y) {
        events.push_back("back move " + std::to_string(X) + "," + std::to_string(Y) +
                         (Shift.Contains(ssLeft) ? " held" : ""));
    };
    front->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
        events.push_back("front down " + std::to_string(X) + "," + std::to_string(Y));
    };
    // Front starts at x 30 and Back at x 10, so form point (40, 15) is (10, 5) in Front and (15,
    // 15) is (5, 5) in Back.
    op.ClickAt("Form1", {40, 15});  // where both are
    op.ClickAt("Form1", {15, 15});  // Back only
    op.MoveTo("Form1", {15, 15});
    op.Press();
    op.MoveTo("Form1", {200, 80});  // far off: Back keeps the mouse until the release
    op.Release();
    // The captured move at form point (200, 80) reaches Back as (200 - 10, 80 - 10) = (190, 70)
    // with the left button held.
    EXPECT_EQ(events, (std::vector<std::string>{"front down 10,5", "back move 5,5", "back down 5,5", "back move 5,5",
                                                "back down 5,5", "back move 190,70 held"}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Front", "Back"}));
    // Once Front is disabled, and then hidden, the shared point falls through to Back, which takes
    // both clicks.
    front->SetEnabled(false);
    op.ClickAt("Form1", {40, 15});
    front->SetEnabled(true);
    front->SetVisible(false);
    op.ClickAt("Form1", {40, 15});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Front", "Back", "Back", "Back"}));
}

// A disabled control ignores clicks and keys even when it has the focus. A disabled form blocks
// its controls, Inner inside the panel included, and Space and Return. When the form is enabled
// again, Space reaches Left.
TEST_F(ControlInput, DisabledControlsAndControlsOfADisabledFormTakeNoInput) {
    left->SetFocus();
    left->SetEnabled(false);
    op.Click("Left");
    op.PressKey(VK_SPACE);
    EXPECT_TRUE(clicks.empty());
    left->SetEnabled(true);
    left->SetFocus();
    form->SetEnabled(false);
    op.Click("Left");
    op.Click("Inner");
    op.PressKey(VK_SPACE);
    op.PressKey(VK_RETURN);
    EXPECT_TRUE(clicks.empty());
    form->SetEnabled(true);
    op.PressKey(VK_SPACE);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Left"})) << "the focus is where it was";
}

// The throw from OnMouseDown is reported and the capture is released, so the later release finds
// no press to finish as a click.
TEST_F(ControlInput, FailureDuringAPressCancelsTheCaptureAndTheClick) {
    back->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) { throw Exception("boom"); };
    op.MoveTo("Form1", {15, 15});
    op.Press();
    EXPECT_EQ(app.ErrorReports(), (std::vector<std::string>{"boom"}));
    EXPECT_EQ(GetCapture(), nullptr);
    op.Release();
    EXPECT_TRUE(clicks.empty());
}

// The order is Right (0), Left (1), then the panel (2) holding Inner, then Box with none, and it
// wraps round. With Inner disabled, Box no tab stop and Left hidden, Tab from Box reaches Right
// and then stays there.
TEST_F(ControlInput, TabAndShiftTabGoRoundTheTabStopsInTabOrder) {
    EXPECT_EQ(FocusedName(), "Right") << "a form that is shown focuses its first tab stop";
    std::vector<std::string> forward;
    for (int i = 0; i < 5; ++i) {
        op.PressKey(VK_TAB);
        forward.push_back(FocusedName());
    }
    // The check box has no tab order of its own: it comes after the others.
    EXPECT_EQ(forward, (std::vector<std::string>{"Left", "Inner", "Box", "Right", "Left"}));
    op.PressKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(FocusedName(), "Right");
    op.PressKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(FocusedName(), "Box");
    inner->SetEnabled(false);
    box->SetTabStop(false);
    left->SetVisible(false);
    op.PressKey(VK_TAB);
    EXPECT_EQ(FocusedName(), "Right");
    op.PressKey(VK_TAB);
    EXPECT_EQ(FocusedName(), "Right") << "the only tab stop left";
}

// Space clicks a button when the key comes up and Return clicks it too. On the check box, Space
// clicks and checks it while Return gives no click.
TEST_F(ControlInput, SpaceAndEnterPressTheFocusedButton) {
    left->SetFocus();
    op.KeyDown(VK_SPACE);
    EXPECT_TRUE(clicks.empty()) << "a button is pressed by Space when the key comes up";
    op.KeyUp(VK_SPACE);
    op.PressKey(VK_RETURN);
    box->SetFocus();
    op.PressKey(VK_SPACE);
    op.PressKey(VK_RETURN);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Left", "Left", "Box"}));
    EXPECT_TRUE(box->Checked());
}

// Showing Form2 focuses OK. Hiding it brings back Form1 with Inner focused, and a click on Form1's
// bare surface, away from any control, activates it and restores Inner.
TEST_F(ControlInput, AFormGetsItsFocusedControlBackWhenItIsActiveAgain) {
    TForm* other = TComponent::Create<TForm>(&app, "Form2");
    other->SetBounds(400, 40, 100, 100);
    TButton* ok = TComponent::Create<TButton>(other, "OK");
    ok->SetParent(other);
    ok->SetBounds(10, 10, 50, 25);
    inner->SetFocus();
    other->Show();
    EXPECT_TRUE(ok->Focused());
    other->Hide();
    EXPECT_EQ(FocusedName(), "Inner");
    other->Show();
    op.ClickAt("Form1", {200, 10});  // on the form's own surface
    EXPECT_EQ(GetActiveWindow(), form->Handle());
    EXPECT_EQ(FocusedName(), "Inner");
}

}  // namespace
