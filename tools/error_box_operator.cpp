/*
 * Keeps a watcher on error boxes for the object's lifetime. For each box it records the caption
 * and text, lets OnShown look first and, unless OnShown returns false, dismisses the box with
 * Enter.
 */
#include "tools/error_box_operator.h"

#include "platform/vcl/Forms.h"
#include "platform/win/input_calls.h"
#include "platform/win/keyboard.h"

#include <algorithm>

ErrorBoxOperator::ErrorBoxOperator() {
    SetErrorBoxWatcher([this](TErrorBox& Box) {
        seen_.push_back({Box.Caption(), Box.Text()});
        // The box is recorded before OnShown runs, so a box left open still appears in Seen.
        if (OnShown && !OnShown(Box)) return;
        // Enter goes where the box's loop takes it: to the box's OK button.
        keybd_event(VK_RETURN, 0, 0, 0);
        keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
    });
}

// Clears the watcher, so it is not called through this object after destruction.
ErrorBoxOperator::~ErrorBoxOperator() { SetErrorBoxWatcher({}); }

std::vector<std::string> ErrorBoxOperator::DistinctTexts() const {
    std::vector<std::string> texts;
    for (const ErrorBoxSeen& box : seen_)
        if (std::find(texts.begin(), texts.end(), box.text) == texts.end()) texts.push_back(box.text);
    return texts;
}
