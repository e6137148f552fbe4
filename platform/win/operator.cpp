/*
 * Every primitive step hands one change to Input and then settles with RunUntilIdle, which does
 * not move the clock; Wait, and through it Hold and HoldAt, passes time with RunFor, which throws
 * on a real clock. Click, Hold, Drag and PressKey are sequences of these steps.
 */
#include "platform/win/operator.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace win {

Operator::Operator(Input& input, MessagePump& pump, Locator locate)
    : input_(input), pump_(pump), locate_(std::move(locate)) {}

RECT Operator::Locate(const std::string& name) const {
    const std::optional<RECT> rect = locate_ ? locate_(name) : std::nullopt;
    // An empty locator throws just as an unknown name does.
    if (!rect) throw std::invalid_argument("no control named " + name);
    return *rect;
}

POINT Operator::OnScreen(const std::string& name, POINT at) const {
    const RECT r = Locate(name);
    return POINT{r.left + at.x, r.top + at.y};
}

void Operator::Settle() { pump_.RunUntilIdle(); }

void Operator::MoveTo(const std::string& name, POINT at) {
    input_.MoveMouse(OnScreen(name, at));
    Settle();
}

void Operator::Press() {
    input_.PressButton();
    Settle();
}

void Operator::Release() {
    input_.ReleaseButton();
    Settle();
}

void Operator::Click(const std::string& name) {
    const RECT r = Locate(name);
    // The middle in the control's own coordinates: an 80 by 24 control gives (40, 12), which
    // OnScreen then offsets by its left and top.
    ClickAt(name, POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2});
}

void Operator::ClickAt(const std::string& name, POINT at) {
    MoveTo(name, at);
    Press();
    Release();
}

void Operator::Hold(const std::string& name, std::int64_t ms) {
    const RECT r = Locate(name);
    HoldAt(name, POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2}, ms);
}

void Operator::HoldAt(const std::string& name, POINT at, std::int64_t ms) {
    MoveTo(name, at);
    Press();
    Wait(ms);
    Release();
}

void Operator::Drag(const std::string& name, POINT from, POINT to, const std::function<void()>& after_each_move) {
    MoveTo(name, from);
    Press();
    const LONG dx = to.x - from.x;
    const LONG dy = to.y - from.y;
    // One step per two pixels of the longer axis, rounded up: dx 10, dy -3 gives 5 steps, and no
    // movement still gives 1; integer division puts the last step exactly on `to`.
    const LONG steps = std::max<LONG>(1, (std::max(std::abs(dx), std::abs(dy)) + 1) / 2);
    for (LONG i = 1; i <= steps; ++i) {
        MoveTo(name, POINT{from.x + dx * i / steps, from.y + dy * i / steps});
        if (after_each_move) after_each_move();
    }
    Release();
}

void Operator::PressKey(UINT vk, std::initializer_list<UINT> held) {
    for (UINT h : held) KeyDown(h);
    KeyDown(vk);
    KeyUp(vk);
    // Held keys are released in the reverse of the order they were pressed.
    for (auto it = std::rbegin(held); it != std::rend(held); ++it) KeyUp(*it);
}

void Operator::KeyDown(UINT vk) {
    input_.PressKey(vk);
    Settle();
}

void Operator::KeyUp(UINT vk) {
    input_.ReleaseKey(vk);
    Settle();
}

void Operator::Wait(std::int64_t ms) { pump_.RunFor(ms); }

}  // namespace win
