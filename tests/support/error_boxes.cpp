#include "support/error_boxes.h"

#include "platform/vcl/ErrorBox.h"
#include "platform/win/input.h"
#include "platform/win/system.h"

namespace testing_support {

ErrorBoxOperator::ErrorBoxOperator() {
    SetErrorBoxWatcher([this](TErrorBox& Box) {
        seen_.push_back({Box.Caption(), Box.Text()});
        if (OnShown && !OnShown(Box)) return;
        DismissErrorBox();
    });
}

ErrorBoxOperator::~ErrorBoxOperator() { SetErrorBoxWatcher({}); }

void DismissErrorBox() {
    // Keys go where the box's loop will take them: to the box's focused OK.
    win::Input& input = win::System::Current().input;
    input.PressKey(VK_RETURN);
    input.ReleaseKey(VK_RETURN);
}

}  // namespace testing_support
