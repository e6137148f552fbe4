#pragma once
// A person at the keyboard and mouse, for tests and scripted runs. It
// acts on controls by name through the same input path as the host's real
// mouse and keyboard, and lets the program handle each step before the
// next: what the program does with a click is what it would do with a
// person's click.
//
// The operator's own movements take no time on the clock; holding a button
// and waiting let time pass (virtual clock only).

#include "platform/win/input.h"
#include "platform/win/message_pump.h"
#include "platform/win/types.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace win {

class Operator {
public:
    // Where the named control is on the screen; nothing when there is no
    // such control.
    using Locator = std::function<std::optional<RECT>(const std::string& name)>;

    Operator(Input& input, MessagePump& pump, Locator locate);

    // Throws std::invalid_argument for a name the locator does not know.
    RECT Locate(const std::string& name) const;

    // Points are in the named control's own coordinates, from its top-left
    // corner; they may lie outside it.
    void MoveTo(const std::string& name, POINT at);
    // The left button, where the pointer is.
    void Press();
    void Release();
    void Click(const std::string& name);
    void ClickAt(const std::string& name, POINT at);
    // Presses, keeps the button down for `ms` while the program runs, and
    // releases.
    void Hold(const std::string& name, std::int64_t ms);
    void HoldAt(const std::string& name, POINT at, std::int64_t ms);
    // Presses at `from`, moves the pointer to `to` in steps of at most two
    // pixels, and releases there. `after_each_move` runs once the program
    // has handled each step, to watch the drag as it goes.
    void Drag(const std::string& name, POINT from, POINT to, const std::function<void()>& after_each_move = {});

    // A key pressed and released, with `held` keys (VK_SHIFT, ...) held
    // around it.
    void PressKey(UINT vk, std::initializer_list<UINT> held = {});
    void KeyDown(UINT vk);
    void KeyUp(UINT vk);

    // Lets the program run for `ms`.
    void Wait(std::int64_t ms);

private:
    POINT OnScreen(const std::string& name, POINT at) const;
    void Settle();

    Input& input_;
    MessagePump& pump_;
    Locator locate_;
};

}  // namespace win
