#include "tools/error_box_operator.h"

#include "platform/vcl/Forms.h"
#include "platform/win/input_calls.h"
#include "platform/win/system.h"

#include <algorithm>

ErrorBoxOperator::ErrorBoxOperator() {
    SetErrorBoxWatcher([this](TErrorBox& Box) {
        seen_.push_back({Box.Caption(), Box.Text()});
        if (OnShown && !OnShown(Box)) return;
        // Enter goes where the box's loop takes it: to the box's OK button.
        win::Input& input = win::System::Current().input();
        input.PressKey(VK_RETURN);
        input.ReleaseKey(VK_RETURN);
    });
}

ErrorBoxOperator::~ErrorBoxOperator() { SetErrorBoxWatcher({}); }

std::vector<std::string> ErrorBoxOperator::DistinctTexts() const {
    std::vector<std::string> texts;
    for (const ErrorBoxSeen& box : seen_)
        if (std::find(texts.begin(), texts.end(), box.text) == texts.end()) texts.push_back(box.text);
    return texts;
}
